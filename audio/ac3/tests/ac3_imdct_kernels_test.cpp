// The SIMD transform kernels against the plain-integer reference, bit for
// bit, at every processor level, over several blocks so the overlap rows
// carry forward too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// One input regime, run for 40 blocks at each processor level.
struct Case {
    const char* name;
    int headroomClass;
    int limit;      // coefficients drawn from -limit .. limit
    bool extremes;  // only +-limit: drives every stage into saturation
};

const Case kCases[] = {
    {"class0 in range", 0, 8192, false},
    {"class2 in range", 2, 16384, false},
    {"class1 full scale", 1, 32767, false},
    {"class0 overflowing", 0, 8192, true},
    {"class2 overflowing", 2, 16384, true},
    {"class1 extremes", 1, 32767, true},
    {"class2 given full-scale input", 2, 32767, false},
    {"class0 given full-scale input", 0, 32767, true},
};

// SetUp forces the level before rebuilding the twiddles. TearDown passes -1 and rebuilds again, so
// tests that run later do not inherit tables built for the forced level.
class ImdctKernelLevels : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        forceSynthesisCpuLevelForTesting(GetParam());
        initFixedTwiddles();
    }
    void TearDown() override {
        forceSynthesisCpuLevelForTesting(-1);
        initFixedTwiddles();
    }
};

TEST_P(ImdctKernelLevels, MatchReferenceBitForBit) {
    const ImdctKernels& k = imdctKernelsForLevel(GetParam());
    // Each level gets its own seed, so each level sees different data.
    std::mt19937 rng(1234 + GetParam());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int16_t refDelay[256], simdDelay[256];
        std::uniform_int_distribution<int> d(-32768, 32767);
        // Both delay rows start from the same random contents, so any difference in how the
        // overlap is carried shows up from block 0.
        for (int n = 0; n < 256; ++n) refDelay[n] = simdDelay[n] = static_cast<int16_t>(d(rng));
        // The delay row left by each block feeds the next one, so a divergence in the overlap
        // surfaces later even when the outputs match.
        for (int block = 0; block < 40; ++block) {
            alignas(8) int16_t x[256];
            std::uniform_int_distribution<int> v(-c.limit, c.limit);
            for (int n = 0; n < 256; ++n) {
                int s = v(rng);
                // Odd blocks keep the drawn sign at full magnitude; even blocks are all +limit.
                // With limit 8192, a draw of -5 becomes -8192 on block 1 and +8192 on block 2.
                if (c.extremes) s = (block & 1) ? (s < 0 ? -c.limit : c.limit) : c.limit;
                // Some blocks sparse, as real blocks above their bandwidth.
                if (block % 5 == 2 && n > 40) s = 0;
                x[n] = static_cast<int16_t>(s);
            }
            int16_t refOut[512], simdOut[512];
            // The two outputs are pre-filled with different bytes, so a sample that one side
            // leaves unwritten cannot compare equal by accident.
            std::memset(refOut, 0x55, sizeof refOut);
            std::memset(simdOut, 0x2a, sizeof simdOut);
            imdct512Reference(c.headroomClass, x, refOut, refDelay);
            k.long512[c.headroomClass](x, simdOut, simdDelay);
            // ASSERT stops at the first mismatching block, naming it.
            ASSERT_EQ(0, std::memcmp(refOut, simdOut, sizeof refOut)) << "block " << block;
            ASSERT_EQ(0, std::memcmp(refDelay, simdDelay, sizeof refDelay)) << "block " << block;
        }
    }
}

// runImdct picks the 256-point pair for block-switched channels and the
// class kernel otherwise (any class value but 0 and 2 counts as 1).
TEST_P(ImdctKernelLevels, RunImdctDispatchesByBlockSwitchAndClass) {
    // Static keeps the 6x256 and 5x512 sample arrays off the stack.
    static int16_t coefficients[6][256];
    static int16_t out[5][512];
    Ac3Bsi b{};
    b.nfchans = 5;
    Ac3AudioBlock blk{};
    // Class 7 on channel 3 exercises the rule that any value other than 0 and 2 takes the class 1
    // kernel.
    const int16_t classes[5] = {0, 1, 2, 7, 2};
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> v(-8000, 8000);
    for (auto& row : coefficients)
        for (auto& s : row) s = static_cast<int16_t>(v(rng));
    for (int ch = 0; ch < 5; ++ch) blk.headroomClass[ch] = classes[ch];
    // Only channel 4 is block-switched, so it alone should go through imdct256 and ignore its
    // class.
    blk.blksw[4] = 1;

    int16_t expectDelay[5][256] = {};
    int16_t expectOut[5][512] = {};
    // The expected results run from zeroed delay rows, one per channel.
    for (int ch = 0; ch < 4; ++ch) {
        int cls = classes[ch] == 7 ? 1 : classes[ch];
        imdct512Reference(cls, coefficients[ch], expectOut[ch], expectDelay[ch]);
    }
    imdct256(coefficients[4], expectOut[4], expectDelay[4]);

    runImdct(&b, &blk, coefficients, out);
    for (int ch = 0; ch < 5; ++ch) {
        SCOPED_TRACE(ch);
        // Only the first 256 output samples are compared for each channel.
        EXPECT_EQ(0, std::memcmp(expectOut[ch], out[ch], 256 * sizeof(int16_t)));
        EXPECT_EQ(0, std::memcmp(expectDelay[ch], delay[ch], sizeof expectDelay[ch]));
    }
}

// Levels 0 through 3, each with its SetUp forcing.
INSTANTIATE_TEST_SUITE_P(CpuLevels, ImdctKernelLevels, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace ac3
