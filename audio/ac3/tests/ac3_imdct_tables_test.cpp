// The transform tables: spot values, and one digest of them all so that a
// tree whose floating point rounds differently (x87 on i686) would show it;
// the digest was taken from the host tree.
#include <gtest/gtest.h>

#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

TEST(ImdctTables, SpotValues) {
    initFixedTwiddles();
    const ImdctTables& t = imdctTables;
    EXPECT_EQ(-32767, t.tcos1[0]);  // -R(32767 cos(2 pi / 4096))
    EXPECT_EQ(-50, t.tsin1[0]);
    EXPECT_EQ(-704, t.tcos2[63]);
    EXPECT_EQ(-32759, t.tsin2[63]);
    // The recurrence's single-precision cos(-pi/2) is not quite 0; rounded it is.
    EXPECT_EQ(0, stageTwiddleRe(1)[1]);
    EXPECT_EQ(-32767, stageTwiddleIm(1)[1]);
    EXPECT_EQ(23170, stageTwiddleRe(2)[1]);
    EXPECT_EQ(-23170, stageTwiddleIm(2)[1]);
    EXPECT_EQ(32728, stageTwiddleRe(6)[1]);
    EXPECT_EQ(-1608, stageTwiddleIm(6)[1]);
    const int16_t firstWindow[8] = {4, 7, 12, 16, 21, 28, 35, 42};
    for (int n = 0; n < 8; ++n) EXPECT_EQ(firstWindow[n], kImdctWindow[n]);
    EXPECT_EQ(32767, kImdctWindow[255]);
    // Princen-Bradley: w[n]^2 + w[255 - n]^2 is 1 up to the table's rounding.
    for (int n = 0; n < 128; ++n) {
        double a = kImdctWindow[n] / 32767.0, b = kImdctWindow[255 - n] / 32767.0;
        EXPECT_NEAR(1.0, a * a + b * b, 2e-4) << n;
    }
}

TEST(ImdctTables, SameOnEveryPlatform) {
    initFixedTwiddles();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&imdctTables);
    uint32_t h = 2166136261u;  // FNV-1a
    for (size_t i = 0; i < sizeof imdctTables; ++i) {
        h ^= p[i];
        h *= 16777619u;
    }
    EXPECT_EQ(0xb79d6e87u, h);
}

}  // namespace
}  // namespace ac3
