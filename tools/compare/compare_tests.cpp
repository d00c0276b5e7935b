#include <gtest/gtest.h>

#include <cmath>

#include "tools/compare/compare.h"

TEST(Compare, PsnrOfKnownError) {
    // One sample off by 255 in 100: MSE 650.25, PSNR 10*log10(100) = 20 dB.
    std::vector<uint8_t> a(100, 0), b(100, 0);
    b[7] = 255;
    EXPECT_NEAR(compare::psnr8(a.data(), b.data(), a.size()), 20.0, 1e-9);
    EXPECT_EQ(compare::psnr8(a.data(), a.data(), a.size()), compare::identicalDb);
}

TEST(Compare, I420FramesAndCounts) {
    // 4x2 frames: 8 luma + 2 + 2 chroma bytes; B has one frame more.
    std::vector<uint8_t> a(12 * 2, 50), b(12 * 3, 50);
    b[12 + 8] = 51;  // frame 1, Cb
    size_t na = 0, nb = 0;
    auto f = compare::psnrI420(a, b, 4, 2, &na, &nb);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(na, 2u);
    EXPECT_EQ(nb, 3u);
    EXPECT_EQ(f[0].cb, compare::identicalDb);
    EXPECT_NEAR(f[1].cb, 10 * std::log10(255.0 * 255.0 * 2), 1e-9);
    EXPECT_EQ(f[1].y, compare::identicalDb);
    auto s = compare::summarize(f);
    EXPECT_NEAR(s.minC, f[1].cb, 1e-9);
}

TEST(Compare, SnrOfScaledNoise) {
    std::vector<int16_t> ref(1000), test(1000);
    for (int i = 0; i < 1000; ++i) {
        ref[i] = int16_t(10000 * std::sin(i * 0.1));
        test[i] = int16_t(ref[i] + ((i & 1) ? 10 : -10));
    }
    double signal = 0;
    for (auto r : ref) signal += double(r) * r;
    EXPECT_NEAR(compare::snr16(ref.data(), test.data(), 1000), 10 * std::log10(signal / (100.0 * 1000)), 1e-9);
    EXPECT_EQ(compare::snr16(ref.data(), ref.data(), 1000), compare::identicalDb);
}

TEST(Compare, MeanLumaDifferenceIsSignedPerFrame) {
    // 4x2 frames. Frame 0: A is 1 higher on half the luma (+0.5); frame 1:
    // A is 3 lower on one sample (-0.375), chroma differences left out.
    std::vector<uint8_t> a(12 * 2, 100), b(12 * 2, 100);
    for (int i = 0; i < 4; ++i) a[i] = 101;
    a[12 + 5] = 97;
    a[12 + 9] = 0;
    auto f = compare::psnrI420(a, b, 4, 2);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[0].meanDifferenceY, 0.5);
    EXPECT_DOUBLE_EQ(f[1].meanDifferenceY, -0.375);
    EXPECT_DOUBLE_EQ(compare::summarize(f).largestMeanDifferenceY, 0.5);
    b[3] = 104;  // frame 0 now evens out to 0: frame 1 is the largest
    EXPECT_DOUBLE_EQ(compare::summarize(compare::psnrI420(a, b, 4, 2)).largestMeanDifferenceY, -0.375);
}
