/*
 * Exercises the allocator's bookkeeping without allocating anything. memoryReady is called with no
 * real block behind it, so only indices, counts and flags are checked. The first two tests trace
 * grantProperties' rounding and poolLayout's stride and block size. The rest drive one SamplePool
 * through commit, take, giveBack, decommit and the wait counters.
 */
#include "dshow/core/sample_pool.h"

#include <gtest/gtest.h>

using dshowcore::grantProperties;
using dshowcore::PoolProperties;
using dshowcore::PropertiesCheck;
using dshowcore::SamplePool;

namespace {

// One grantProperties request. grantedSize is checked only when the case expects Ok.
struct GrantCase {
    const char* name;
    PoolProperties asked;
    PropertiesCheck check;
    long grantedSize;
};

TEST(SamplePoolTest, GrantsTheRequestWithTheBufferGrownToWholeAlignmentUnits) {
    // For "prefix filling a unit exactly", 56 + 8 is 64, one whole unit, so the size stays 56. For
    // "largest alignment", 10 rounds up to one 65536-byte unit. For "size overflowing when
    // rounded", 0x7FFFFFF0 + 32 rounds past kLongMax.
    const GrantCase cases[] = {
        {"aligned already", {4, 4096, 16, 0}, PropertiesCheck::Ok, 4096},
        {"rounded up", {4, 1000, 16, 0}, PropertiesCheck::Ok, 1008},
        {"byte alignment keeps the size", {1, 1001, 1, 0}, PropertiesCheck::Ok, 1001},
        {"prefix counts in the units", {2, 100, 64, 8}, PropertiesCheck::Ok, 120},
        {"prefix filling a unit exactly", {2, 56, 64, 8}, PropertiesCheck::Ok, 56},
        {"largest alignment", {1, 10, 65536, 0}, PropertiesCheck::Ok, 65536},
        {"no buffers yet is no error here", {0, 0, 1, 0}, PropertiesCheck::Ok, 0},
        {"alignment 0", {1, 100, 0, 0}, PropertiesCheck::BadAlign, 0},
        {"alignment not a power of two", {1, 100, 24, 0}, PropertiesCheck::BadAlign, 0},
        {"alignment negative", {1, 100, -16, 0}, PropertiesCheck::BadAlign, 0},
        {"alignment beyond 64 KiB", {1, 100, 131072, 0}, PropertiesCheck::BadAlign, 0},
        {"negative prefix", {1, 100, 16, -8}, PropertiesCheck::Invalid, 0},
        {"size overflowing when rounded", {1, 0x7FFFFFF0, 64, 32}, PropertiesCheck::Invalid, 0},
    };
    for (const GrantCase& c : cases) {
        PoolProperties granted;
        EXPECT_EQ(grantProperties(c.asked, granted), c.check) << c.name;
        // The granted output is not compared after an error, since grantProperties may return
        // before writing it.
        if (c.check != PropertiesCheck::Ok) continue;
        EXPECT_EQ(granted.size, c.grantedSize) << c.name;
        EXPECT_EQ(granted.count, c.asked.count) << c.name;
        EXPECT_EQ(granted.align, c.asked.align) << c.name;
        EXPECT_EQ(granted.prefix, c.asked.prefix) << c.name;
    }
}

TEST(SamplePoolTest, LaysTheBuffersOutOnAlignmentUnitsAndRefusesBlocksThatCannotFit) {
    size_t stride = 0, bytes = 0;
    // Here the prefix 8 plus the size 120 is exactly one 64-byte unit, so the stride is 128 and
    // three buffers take 384 bytes.
    ASSERT_TRUE(dshowcore::poolLayout({3, 120, 64, 8}, stride, bytes));
    EXPECT_EQ(stride, 128u);
    EXPECT_EQ(bytes, 384u);
    EXPECT_FALSE(dshowcore::poolLayout({0, 100, 1, 0}, stride, bytes));
    EXPECT_FALSE(dshowcore::poolLayout({1, 0, 1, 0}, stride, bytes));
    // 4 GiB: more than a 32-bit process can address.
    if (sizeof(size_t) == 4) {
        // 0x10000 buffers of 0x10000 bytes is 2^32 bytes, one more than SIZE_MAX on a 32-bit
        // build.
        EXPECT_FALSE(dshowcore::poolLayout({0x10000, 0x10000, 1, 0}, stride, bytes));
    }
}

// Gives a pool committed with count buffers of 64 bytes, byte aligned, with no prefix. The pool is
// returned by value, which works because all its state is plain members and vectors.
SamplePool committedPool(long count) {
    SamplePool pool;
    EXPECT_EQ(pool.setProperties({count, 64, 1, 0}), SamplePool::Set::Ok);
    EXPECT_EQ(pool.commit(), SamplePool::Commit::NeedMemory);
    pool.memoryReady();
    return pool;
}

TEST(SamplePoolTest, PropertiesChangeOnlyWhileDecommittedWithEveryBufferBack) {
    SamplePool pool;
    // A fresh pool has count and size 0, so commit asks for properties first.
    EXPECT_EQ(pool.commit(), SamplePool::Commit::SizeNotSet);
    pool = committedPool(2);
    EXPECT_EQ(pool.setProperties({1, 32, 1, 0}), SamplePool::Set::AlreadyCommitted);
    size_t taken = 0;
    ASSERT_EQ(pool.take(taken), SamplePool::Take::Taken);
    EXPECT_FALSE(pool.decommit()) << "a buffer is still out";
    EXPECT_EQ(pool.setProperties({1, 32, 1, 0}), SamplePool::Set::BuffersOutstanding);
    // The decommit above left one buffer out, so giving it back lets the memory go and unlocks
    // setProperties.
    EXPECT_TRUE(pool.giveBack(taken).freeMemory);
    EXPECT_EQ(pool.setProperties({1, 32, 1, 0}), SamplePool::Set::Ok);
    EXPECT_EQ(pool.properties().size, 32);
}

TEST(SamplePoolTest, TakesUntilEmptyAndGivesTheLastReturnedBufferNext) {
    SamplePool pool = committedPool(2);
    size_t a = 9, b = 9, c = 9;
    ASSERT_EQ(pool.take(a), SamplePool::Take::Taken);
    ASSERT_EQ(pool.take(b), SamplePool::Take::Taken);
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.take(c), SamplePool::Take::Empty);
    EXPECT_EQ(pool.outstanding(), 2u);
    // With nobody waiting, wakeTaker stays false even though the pool is committed.
    EXPECT_FALSE(pool.giveBack(b).wakeTaker) << "nobody waits";
    // b is no longer out, so this second return is ignored and outstanding stays 1.
    EXPECT_FALSE(pool.giveBack(b).wakeTaker) << "a buffer given back twice counts once";
    EXPECT_EQ(pool.outstanding(), 1u);
    ASSERT_EQ(pool.take(c), SamplePool::Take::Taken);
    // b went back last onto the free stack, so it comes out first.
    EXPECT_EQ(c, b);
}

TEST(SamplePoolTest, WakesASleepingTakerAndPassesTheWakeOnWhileThereIsMore) {
    SamplePool pool = committedPool(2);
    size_t a = 0, b = 0, c = 0;
    pool.take(a);
    pool.take(b);
    pool.beginWait();
    // waiting_ is 2 from here until the takers call endWait.
    pool.beginWait();  // two takers asleep
    EXPECT_TRUE(pool.giveBack(a).wakeTaker);
    EXPECT_TRUE(pool.giveBack(b).wakeTaker);
    pool.endWait();  // the first awake takes one and wakes the second
    ASSERT_EQ(pool.take(c), SamplePool::Take::Taken);
    // One taker still waits and a buffer is still free, so the wake is passed on.
    EXPECT_TRUE(pool.passWakeOn());
    pool.endWait();
    ASSERT_EQ(pool.take(c), SamplePool::Take::Taken);
    // waiting_ is 0 now, so there is nobody left to wake.
    EXPECT_FALSE(pool.passWakeOn());
}

TEST(SamplePoolTest, DecommitRefusesTakersAndFreesTheMemoryWhenTheLastBufferIsBack) {
    SamplePool pool = committedPool(3);
    size_t a = 0, b = 0, c = 0;
    pool.take(a);
    pool.take(b);
    pool.beginWait();
    EXPECT_FALSE(pool.decommit());
    // Nothing is free, but committed_ is false, so a sleeping taker must still be woken to see
    // NotCommitted.
    EXPECT_TRUE(pool.passWakeOn()) << "a sleeping taker learns of the decommit";
    pool.endWait();
    EXPECT_EQ(pool.take(c), SamplePool::Take::NotCommitted);
    EXPECT_TRUE(pool.hasMemory());
    const SamplePool::Returned first = pool.giveBack(a);
    EXPECT_FALSE(first.freeMemory);
    // Both flags are false: b is still out, and a decommitted pool never reports wakeTaker.
    EXPECT_FALSE(first.wakeTaker);
    EXPECT_TRUE(pool.giveBack(b).freeMemory);
    EXPECT_FALSE(pool.hasMemory());
    EXPECT_FALSE(pool.decommit()) << "decommitted already";
    // The memory is gone but the properties stay, so commit asks for a new block.
    EXPECT_EQ(pool.commit(), SamplePool::Commit::NeedMemory);
}

TEST(SamplePoolTest, CommitWhileADecommitWaitsKeepsTheMemoryAndTheBuffersOut) {
    SamplePool pool = committedPool(2);
    size_t a = 0, b = 0;
    pool.take(a);
    EXPECT_FALSE(pool.decommit());
    // The block is still there, so commit succeeds without memoryReady and a is still counted as
    // out.
    EXPECT_EQ(pool.commit(), SamplePool::Commit::Ok);
    EXPECT_TRUE(pool.committed());
    EXPECT_EQ(pool.outstanding(), 1u);
    // After memoryReady the free stack was {1, 0}. a took 0, so b gets 1, the only free index.
    ASSERT_EQ(pool.take(b), SamplePool::Take::Taken);
    EXPECT_NE(a, b);
    EXPECT_FALSE(pool.giveBack(a).freeMemory);
    EXPECT_EQ(pool.commit(), SamplePool::Commit::Ok) << "committed again: nothing to do";
    // Here decommit returns false because b is still out, not because the pool was already
    // decommitted.
    EXPECT_TRUE(pool.decommit() == false && pool.outstanding() == 1u);
    EXPECT_TRUE(pool.giveBack(b).freeMemory);
}

}  // namespace
