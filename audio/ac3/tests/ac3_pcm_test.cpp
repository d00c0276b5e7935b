// The S16LE interleave: SIMD kernels byte for byte the plain definition.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "audio/ac3/ac3_pcm.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// Values chosen so each byte shows where it came from: left[n] = 0x0102 + n puts low byte 0x02
// before high byte 0x01, and right[n] = -1 - n gives 0xFFFF, 0xFFFE and so on. Each pair takes
// four bytes, so left[255]'s low byte sits at 4 * 255 = 1020.
TEST(Ac3Pcm, InterleaveIsLeftFirstLittleEndian) {
    int16_t l[256], r[256];
    for (int n = 0; n < 256; ++n) {
        l[n] = static_cast<int16_t>(0x0102 + n);
        r[n] = static_cast<int16_t>(-1 - n);
    }
    uint8_t out[1024];
    interleaveStereoReference(out, l, r);
    EXPECT_EQ(0x02, out[0]);
    EXPECT_EQ(0x01, out[1]);
    EXPECT_EQ(0xFF, out[2]);
    EXPECT_EQ(0xFF, out[3]);
    EXPECT_EQ(0x03, out[4]);  // left[1] = 0x0103
    EXPECT_EQ(0xFE, out[6]);  // right[1] = -2
    EXPECT_EQ(static_cast<uint8_t>(0x0102 + 255), out[1020]);
}

TEST(Ac3Pcm, KernelsMatchReferenceAtEveryLevel) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> v(-32768, 32767);
    int16_t l[256], r[256];
    for (int n = 0; n < 256; ++n) {
        l[n] = static_cast<int16_t>(v(rng));
        r[n] = static_cast<int16_t>(v(rng));
    }
    uint8_t expect[1024];
    interleaveStereoReference(expect, l, r);
    for (int level = 0; level < 4; ++level) {
        // Eight bytes past one block's 1024, filled with 0xAA, catch a kernel that stores beyond
        // the block.
        uint8_t got[1032];
        std::memset(got, 0xAA, sizeof got);
        interleaveKernelForLevel(level)(got, l, r);
        EXPECT_EQ(0, std::memcmp(expect, got, 1024)) << "level " << level;
        EXPECT_EQ(0xAA, got[1024]) << "writes past the block at level " << level;
        // The same level is then selected for interleaveStereo, so the dispatch is checked as well
        // as the kernel lookup.
        selectPcmKernel(level);
        std::memset(got, 0, sizeof got);
        interleaveStereo(got, l, r);
        EXPECT_EQ(0, std::memcmp(expect, got, 1024)) << "level " << level;
    }
}

}  // namespace
}  // namespace ac3
