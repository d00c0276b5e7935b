/*
 * Checks and rounds a memory allocator's buffer properties, works out where each buffer sits in
 * one block, and keeps the pool's state for the allocator that calls it. commit and memoryReady
 * move the pool from empty to committed. take and giveBack move buffer indices between the free
 * stack free_ and the out_ flags. decommit frees the memory at once when no buffer is out.
 * Otherwise giveBack reports freeMemory when the last buffer comes back.
 */
#include "dshow/core/sample_pool.h"

namespace dshowcore {

namespace {

// ALLOCATOR_PROPERTIES holds 32-bit counts on every platform.
constexpr int64_t kLongMax = 0x7FFFFFFF;

}  // namespace

PropertiesCheck grantProperties(const PoolProperties& asked, PoolProperties& granted) {
    // Checking align <= 0 first keeps align - 1 meaningful. Any other bit left set by align &
    // (align - 1) means align is not a power of two: for 24, 24 & 23 is 16, so BadAlign.
    if (asked.align <= 0 || asked.align > kMaxAlign || (asked.align & (asked.align - 1)) != 0)
        return PropertiesCheck::BadAlign;
    if (asked.prefix < 0) return PropertiesCheck::Invalid;
    granted = asked;
    if (asked.size > 0) {
        // The sum is taken in 64 bits so that a size near the 32-bit limit plus its prefix cannot
        // wrap. For example, {size 100, align 64, prefix 8}: whole 108, rounded 128, granted size
        // 120.
        const int64_t whole = int64_t(asked.size) + asked.prefix;
        const int64_t rounded = (whole + asked.align - 1) / asked.align * asked.align;
        if (rounded > kLongMax) return PropertiesCheck::Invalid;
        // Only the buffer grows, never the prefix. A size of 0 or less is passed through
        // unchanged, so a request with no buffers yet still counts as Ok.
        granted.size = long(rounded - asked.prefix);
    }
    return PropertiesCheck::Ok;
}

bool poolLayout(const PoolProperties& props, size_t& stride, size_t& blockBytes) {
    if (props.count <= 0 || props.size <= 0 || props.prefix < 0 || props.align <= 0) return false;
    const uint64_t whole = uint64_t(props.size) + uint64_t(props.prefix);
    const uint64_t unit = uint64_t(props.align);
    const uint64_t step = (whole + unit - 1) / unit * unit;
    const uint64_t total = step * uint64_t(props.count);  // both below 2^32: no wrap
    // A count and a size near 2^31 give a product near 2^62. That fits in uint64_t but not in a
    // 32-bit size_t, so such a block is refused.
    if (total > uint64_t(SIZE_MAX)) return false;
    stride = size_t(step);
    blockBytes = size_t(total);
    return true;
}

SamplePool::Set SamplePool::setProperties(const PoolProperties& granted) {
    // Properties may change only when the pool is decommitted and every buffer is back, so no
    // buffer handed out has an old layout.
    if (committed_) return Set::AlreadyCommitted;
    if (outstanding_ > 0) return Set::BuffersOutstanding;
    props_ = granted;
    return Set::Ok;
}

SamplePool::Commit SamplePool::commit() {
    if (committed_) return Commit::Ok;
    // Memory without committed_ means decommit ran while buffers were still out.
    if (hasMemory_) {
        // A decommit still waiting for its buffers is called off.
        committed_ = true;
        return Commit::Ok;
    }
    // No buffers have been sized yet, so there is nothing to allocate.
    if (props_.count <= 0 || props_.size <= 0) return Commit::SizeNotSet;
    return Commit::NeedMemory;
}

void SamplePool::memoryReady() {
    const size_t count = size_t(props_.count);
    free_.clear();
    // Taken from the back: buffer 0 first, the last one returned next.
    for (size_t i = count; i-- > 0;) free_.push_back(i);
    // Every buffer starts free and none is out, whatever state came before.
    out_.assign(count, false);
    outstanding_ = 0;
    hasMemory_ = true;
    committed_ = true;
}

bool SamplePool::decommit() {
    // False here also tells the caller not to free anything, since an earlier decommit already did
    // or will.
    if (!committed_) return false;
    // Cleared even while buffers are out, so take refuses new takers from now on.
    committed_ = false;
    if (outstanding_ > 0) return false;
    free_.clear();
    out_.clear();
    hasMemory_ = false;
    return true;
}

// free_ works as a stack: the most recently returned index is handed out first.
SamplePool::Take SamplePool::take(size_t& index) {
    if (!committed_) return Take::NotCommitted;
    if (free_.empty()) return Take::Empty;
    index = free_.back();
    free_.pop_back();
    out_[index] = true;
    ++outstanding_;
    return Take::Taken;
}

SamplePool::Returned SamplePool::giveBack(size_t index) {
    Returned result{false, false};
    // An index out of range, or one already returned, changes nothing and reports both flags
    // false.
    if (!isOut(index)) return result;
    out_[index] = false;
    --outstanding_;
    free_.push_back(index);
    if (committed_) {
        // After a decommit no taker is woken here, since the pool is not committed.
        result.wakeTaker = waiting_ > 0;
    } else if (outstanding_ == 0) {
        free_.clear();
        out_.clear();
        hasMemory_ = false;
        result.freeMemory = true;
    }
    return result;
}

}  // namespace dshowcore
