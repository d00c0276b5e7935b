// Exponent sets: the group table, the three strategies, the coupling and
// LFE sets, and damaged groups.
#include <gtest/gtest.h>

#include <vector>

#include "audio/ac3/ac3_exponents.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// Packs three differences, each −2 to 2, into a base-5 code from 0 to 124. For example, group(1,
// −1, 2) = 3 × 25 + 1 × 5 + 4 = 84.
uint16_t group(int d0, int d1, int d2) { return static_cast<uint16_t>((d0 + 2) * 25 + (d1 + 2) * 5 + (d2 + 2)); }

TEST(Ac3Exponents, GroupTableSplitsEachCodeIntoThreeDifferences) {
    buildExponentGroupTable();
    for (int v = 0; v < 125; ++v) {
        EXPECT_EQ(group(exponentGroupTable[v][0], exponentGroupTable[v][1], exponentGroupTable[v][2]), v);
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(exponentGroupTable[v][k], -2);
            EXPECT_LE(exponentGroupTable[v][k], 2);
        }
    }
}

TEST(Ac3Exponents, EachStrategyRepeatsEveryExponentOneTwoOrFourTimes) {
    buildExponentGroupTable();
    const uint16_t groups[2] = {group(1, -1, 2), group(-2, 0, 1)};
    // Starting from 7, the differences 1, −1, 2, −2, 0, 1 give 8, 7, 9, 7, 7, 8.
    const int expected[6] = {8, 7, 9, 7, 7, 8};  // from absexp 7
    for (int expstr = 1; expstr <= 3; ++expstr) {
        SCOPED_TRACE(expstr);
        // Strategies 1, 2 and 3 repeat each exponent 1, 2 and 4 times.
        const int repeat = 1 << (expstr - 1);
        std::vector<int16_t> out(64, -1);
        frameError = 0;
        decodeExponentSet(kFbwExponents, expstr, 2, 7, groups, out.data());
        EXPECT_EQ(frameError, 0);
        EXPECT_EQ(out[0], 7);
        for (int i = 0; i < 6 * repeat; ++i) EXPECT_EQ(out[1 + i], expected[i / repeat]) << i;
        EXPECT_EQ(out[1 + 6 * repeat], -1);  // nothing past the set
    }
}

TEST(Ac3Exponents, ReuseWritesNothing) {
    std::vector<int16_t> out(16, 5);
    const uint16_t groups[1] = {0};
    // Strategy 0 is reuse.
    decodeExponentSet(kFbwExponents, 0, 1, 9, groups, out.data());
    EXPECT_EQ(out, std::vector<int16_t>(16, 5));
}

TEST(Ac3Exponents, FullBandwidthD15With84GroupsCoversBins0To252) {
    buildExponentGroupTable();
    Ac3AudioBlock blk{};
    Ac3Bsi b{};
    b.nfchans = 1;
    blk.chexpstr[0] = 1;
    blk.chbwcod[0] = 60;
    blk.endmant[0] = 253;
    blk.nchgrps[0] = (253 - 1) / 3;
    ASSERT_EQ(blk.nchgrps[0], 84);
    blk.exps[0][0] = 3;
    // Odd groups start with +1 and even groups with −1, so each run of three bins alternates 4, 3,
    // 4… after the absolute 3 at bin 0.
    for (int g = 1; g <= 84; ++g) blk.exps[0][g] = group(g % 2 ? 1 : -1, 0, 0);
    for (int bin = 0; bin < 256; ++bin) blk.exponent[0][bin] = -7;
    frameError = 0;
    decodeExponents(&b, &blk);
    EXPECT_EQ(frameError, 0);
    for (int bin = 0; bin < 253; ++bin)
        EXPECT_EQ(blk.exponent[0][bin], bin == 0 ? 3 : ((bin - 1) / 3) % 2 ? 3 : 4) << bin;
    for (int bin = 253; bin < 256; ++bin) EXPECT_EQ(blk.exponent[0][bin], -7);
}

TEST(Ac3Exponents, CouplingSetStartsFromTwiceItsAbsoluteExponentAtTheCouplingStart) {
    buildExponentGroupTable();
    Ac3AudioBlock blk{};
    Ac3Bsi b{};
    b.nfchans = 2;
    blk.cplinu = 1;
    blk.cplexpstr = 2;  // D25
    // D25 gives bins 73 to 133, and 60 / 6 = 10 groups, each exponent covering two bins.
    blk.cplstrtmant = 37 + 12 * 3;
    blk.cplendmant = 73 + 12 * 5;
    blk.ncplgrps = (blk.cplendmant - blk.cplstrtmant) / 6;
    blk.cplabsexp = 5;
    // From 10, group(1, 0, −1) steps to 11, 11, 10 and repeats, so the third exponent of each
    // group is 10 and the rest are 11.
    for (int g = 0; g < blk.ncplgrps; ++g) blk.cplexps[g] = group(1, 0, -1);
    for (int bin = 0; bin < 256; ++bin) blk.exponent[kCouplingRow][bin] = -1;
    frameError = 0;
    decodeExponents(&b, &blk);
    EXPECT_EQ(frameError, 0);
    for (int bin = 0; bin < 256; ++bin) {
        const bool inside = bin >= blk.cplstrtmant && bin < blk.cplendmant;
        const int k = (bin - blk.cplstrtmant) / 2 % 3;  // position in its group
        EXPECT_EQ(blk.exponent[kCouplingRow][bin], inside ? (k == 2 ? 10 : 11) : -1) << bin;
    }
    EXPECT_EQ(blk.exponent[kCouplingRow][blk.cplstrtmant], 11);  // 2 * 5 + 1
}

TEST(Ac3Exponents, LfeHasSevenExponentsFromItsAbsoluteAndTwoGroups) {
    buildExponentGroupTable();
    Ac3AudioBlock blk{};
    Ac3Bsi b{};
    b.nfchans = 1;
    b.lfeon = 1;
    blk.lfeexpstr = 1;
    blk.lfeexps[0] = 10;
    blk.lfeexps[1] = group(2, 2, -1);
    blk.lfeexps[2] = group(0, -2, 1);
    frameError = 0;
    decodeExponents(&b, &blk);
    // From 10, the steps +2, +2, −1, 0, −2, +1 give the seven values.
    const int expected[7] = {10, 12, 14, 13, 13, 11, 12};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(blk.lfeExponent[i], expected[i]);
}

TEST(Ac3Exponents, DamagedGroupsEndTheSetAndRaiseTheFrameError) {
    buildExponentGroupTable();
    struct Case {
        const char* name;
        int absexp;
        uint16_t groups[3];
        int written;   // exponents written after out[0]
        int16_t last;  // last one written
    } const cases[] = {
        {"group code 125", 5, {group(0, 0, 1), 125, group(0, 0, 0)}, 3, 6},
        {"group code 127", 5, {127, 0, 0}, 0, 5},
        {"exponent below 0", 1, {group(-1, 0, 0), group(-1, -1, 0), group(0, 0, 0)}, 6, 0},
        {"exponent above 24", 15, {group(2, 2, 2), group(2, 2, 2), group(2, 2, 2)}, 6, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> out(16, -9);
        frameError = 0;
        decodeExponentSet(kFbwExponents, 1, 3, c.absexp, c.groups, out.data());
        EXPECT_EQ(frameError, 1);
        EXPECT_EQ(out[c.written], c.last);
        EXPECT_EQ(out[c.written + 1], -9);  // later groups are not read
        for (int i = 0; i <= c.written; ++i) {
            EXPECT_GE(out[i], 0);
            EXPECT_LE(out[i], 24);
        }
    }
}

}  // namespace
}  // namespace ac3
