/*
 * Tests EngineOwner's hand-over rules. Three owners, identified only by the addresses of three
 * ints, claim, stream, stop and release in turn, and each step checks who holds the engine
 * afterwards.
 */
#include "common/engine_owner.h"

#include <gtest/gtest.h>

namespace {

// Only their addresses are used, as three distinct owners.
int a, b, c;

TEST(EngineOwner, AStreamingOwnerKeepsTheEngineAStoppedOneGivesWay) {
    EngineOwner owner;
    EXPECT_FALSE(owner.claim(nullptr));
    EXPECT_TRUE(owner.claim(&a));
    EXPECT_TRUE(owner.claim(&a)) << "the same owner again";
    EXPECT_TRUE(owner.startStreaming(&a));
    EXPECT_FALSE(owner.claim(&b)) << "refused while the owner streams";
    EXPECT_TRUE(owner.ownedBy(&a));
    owner.stopStreaming(&b);  // not the owner's: changes nothing
    // a is still streaming, so b stays refused.
    EXPECT_FALSE(owner.claim(&b));

    owner.stopStreaming(&a);
    EXPECT_TRUE(owner.claim(&b)) << "a stopped owner gives way";
    EXPECT_FALSE(owner.ownedBy(&a));
    // a lost the engine in the claim above, so it cannot start streaming again.
    EXPECT_FALSE(owner.startStreaming(&a)) << "the old owner stays stopped";
    owner.release(&a);  // its end leaves the new owner alone
    EXPECT_TRUE(owner.ownedBy(&b));
    EXPECT_TRUE(owner.startStreaming(&b));
    // b is now streaming, so c is refused.
    EXPECT_FALSE(owner.claim(&c));

    owner.release(&b);
    EXPECT_FALSE(owner.ownedBy(&b));
    EXPECT_TRUE(owner.claim(&c)) << "free again, not streaming";
    // c holds the engine but is not streaming, so a can take it back.
    EXPECT_TRUE(owner.claim(&a));
}

}  // namespace
