// Fold-down: the gain rule at its edges and the routing of every acmod.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "audio/ac3/ac3_fold_down.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// One block's sum: a single sample at the peak, a few probes elsewhere.
struct GainCase {
    const char* name;
    int32_t peak;        // the block's largest |sum| (negative: at a negative sample)
    int32_t probe;       // another sample of the sum
    int16_t expectPeak;  // the peak sample after the gain
    int16_t expectProbe;
};

const GainCase kGainCases[] = {
    {"silence gets gain 6", 0, 0, 0, 0},
    {"peak 1", 1, -1, 6, -6},
    {"peak 5000: gain 6", 5000, -3, 30000, -18},
    {"peak 5461: gain 6", 5461, 1, 32766, 6},
    {"peak 5462: gain 5", 5462, -7, 27310, -35},
    {"peak 16383: gain 2", 16383, 100, 32766, 200},
    {"peak 16384: gain 1", 16384, -100, 16384, -100},
    {"peak 32767: gain 1", 32767, 5, 32767, 5},
    {"negative peak -32767: gain 1", -32767, 5, -32767, 5},
    {"peak 32768: halved toward zero", 32768, -3, 16384, -1},
    {"negative peak -32768: halved", -32768, 3, -16384, 1},
    {"peak 65533: halved", 65533, 7, 32766, 3},
    {"peak 65534: divided by 3", 65534, -7, 21844, -2},
    {"peak 98300: divided by 3", 98300, 8, 32766, 2},
    {"peak 98301: divided by 4", 98301, -9, 24575, -2},
};

TEST(Ac3FoldDown, GainRuleEdges) {
    for (int level = 0; level < 4; ++level)
        for (const GainCase& c : kGainCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(level);
            // Sums above 16 bits come from three rows; split the values so.
            int16_t a[256] = {}, b[256] = {}, s[256] = {};
            auto put = [&](int n, int32_t v) {
                int32_t x = v / 3, y = (v - x) / 2;
                a[n] = static_cast<int16_t>(x);
                b[n] = static_cast<int16_t>(y);
                s[n] = static_cast<int16_t>(v - x - y);
            };
            put(17, c.peak);
            put(200, c.probe);
            int16_t dst[256];
            std::memset(dst, 0x77, sizeof dst);
            foldDownKernelForLevel(level)(dst, a, b, s);
            EXPECT_EQ(c.expectPeak, dst[17]);
            EXPECT_EQ(c.expectProbe, dst[200]);
            EXPECT_EQ(0, dst[0]);
        }
}

// Every level's kernel against the plain definition on rows of noise at
// amplitudes around each edge of the gain rule, with unused rows.
TEST(Ac3FoldDown, KernelsMatchThePlainFoldDown) {
    struct Case {
        const char* name;
        int amplitude;  // of each row's noise
        int rows;       // used rows, the others nullptr
    } const cases[] = {
        {"silence", 0, 3},
        {"quiet, one row", 100, 1},
        {"gain 2", 5000, 3},
        {"gain 1", 10000, 3},
        {"near the 16-bit edge", 16383, 2},
        {"sum beyond 16 bits", 20000, 3},
        {"full scale, two rows", 32767, 2},
        {"full scale, three rows", 32767, 3},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 20; ++round) {
            int16_t rows[3][256];
            std::uniform_int_distribution<int> v(-c.amplitude, c.amplitude);
            for (auto& row : rows)
                for (int16_t& x : row) x = static_cast<int16_t>(v(rng));
            // One sample exactly at the edge of the sum now and then.
            if (round % 4 == 1) {
                rows[0][round] = static_cast<int16_t>(c.amplitude);
                rows[1][round] = rows[2][round] = 0;
            }
            const int16_t* a = rows[0];
            const int16_t* b = c.rows > 1 ? rows[1] : nullptr;
            const int16_t* s = c.rows > 2 ? rows[2] : nullptr;
            int16_t expect[256], got[256];
            foldDownChannel(expect, a, b, s);
            for (int level = 0; level < 4; ++level) {
                std::memset(got, 0x55, sizeof got);
                foldDownKernelForLevel(level)(got, a, b, s);
                ASSERT_EQ(0, std::memcmp(expect, got, sizeof got)) << "level " << level << " round " << round;
            }
        }
    }
}

// Routing: channel rows carry distinct quiet constants (so each side gets
// gain 6); the expected side is the gained sum of the named channels.
struct RouteCase {
    int acmod;
    int nfchans;
    int leftSum;  // of the channel constants ch + 1 times 10
    int rightSum;
};

TEST(Ac3FoldDown, EveryAcmodRoutesItsChannels) {
    const RouteCase cases[] = {
        {0, 2, 10, 10},                      // 1+1: Ch1 on both sides, Ch2 dropped
        {1, 1, 10, 10},                      // 1/0: C on both
        {2, 2, 10, 20},                      // 2/0: L, R
        {3, 3, 10 + 20, 30 + 20},            // 3/0: L+C, R+C
        {4, 3, 10 + 30, 20 + 30},            // 2/1: L+S, R+S
        {5, 4, 10 + 20 + 40, 30 + 20 + 40},  // 3/1: L+C+S, R+C+S
        {6, 4, 10 + 30, 20 + 40},            // 2/2: L+Ls, R+Rs
        {7, 5, 10 + 20 + 40, 30 + 20 + 50},  // 3/2: L+C+Ls, R+C+Rs
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.acmod);
        static int16_t out[5][512];
        for (int ch = 0; ch < 5; ++ch)
            for (int n = 0; n < 512; ++n) out[ch][n] = static_cast<int16_t>(n < 256 ? 10 * (ch + 1) : 9999);
        Ac3Bsi b{};
        b.acmod = static_cast<uint16_t>(c.acmod);
        b.nfchans = static_cast<uint16_t>(c.nfchans);
        Ac3AudioBlock blk{};
        int16_t l[256], r[256];
        for (int lfe = 0; lfe < 2; ++lfe) {  // the LFE never reaches the output
            b.lfeon = static_cast<uint16_t>(lfe);
            foldDownToStereo(&blk, &b, out, l, r);
            EXPECT_EQ(6 * c.leftSum, l[0]);
            EXPECT_EQ(6 * c.leftSum, l[255]);
            EXPECT_EQ(6 * c.rightSum, r[0]);
            EXPECT_EQ(6 * c.rightSum, r[255]);
        }
    }
}

TEST(Ac3FoldDown, EachSideGetsItsOwnGain) {
    // 3/2 with a loud centre and a quiet right side: left+centre overflows
    // and is divided, right gets a gain of its own.
    static int16_t out[5][512] = {};
    for (int n = 0; n < 256; ++n) {
        out[0][n] = 20000;   // L
        out[1][n] = 20000;   // C
        out[2][n] = -12000;  // R
        out[3][n] = 0;
        out[4][n] = 0;
    }
    Ac3Bsi b{};
    b.acmod = 7;
    b.nfchans = 5;
    Ac3AudioBlock blk{};
    int16_t l[256], r[256];
    foldDownToStereo(&blk, &b, out, l, r);
    EXPECT_EQ(20000, l[0]);  // 40000 / 2
    EXPECT_EQ(32000, r[0]);  // 8000 * 4
}

}  // namespace
}  // namespace ac3
