// Mantissas: grouped codes shared across channels, the asymmetric widths,
// invalid codes, dither, and the headroom classes.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ac3_frame_writer.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_mantissas.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {
namespace {

// Points the bit reader at the given bits.
struct Bits {
    // The bytes are kept here because the bit reader points into them.
    std::vector<uint8_t> bytes;
    explicit Bits(std::initializer_list<std::pair<uint32_t, int>> fields) {
        test::BitWriter w;
        for (auto [v, n] : fields) w.put(v, n);
        // 32 zero bits of padding, so reads just past the given fields see zeros.
        w.put(0, 32);
        bytes = w.bytes();
        setBitReader(bytes.data(), bytes.data() + bytes.size());
    }
};

TEST(Ac3Mantissas, SymmetricLevelsOfEveryGroupedAndPlainKind) {
    // The grouped-code tables must be built before getMantissa decodes any bap 1, 2 or 4 code.
    buildMantissaGroupTables();
    struct Case {
        int bap;
        uint32_t code;
        int bits;
        std::vector<int> values;
    } const cases[] = {
        {1, 0, 5, {-21845, -21845, -21845}},
        {1, 26, 5, {21845, 21845, 21845}},
        {1, 5, 5, {-21845, 0, 21845}},  // 5 = 0*9 + 1*3 + 2
        {2, 124, 7, {26214, 26214, 26214}},
        {2, 7, 7, {-26214, -13107, 0}},  // 7 = 0*25 + 1*5 + 2
        {4, 120, 7, {29789, 29789}},
        {4, 16, 7, {-23831, 0}},  // 16 = 1*11 + 5
        {3, 0, 3, {-28086}},
        {3, 6, 3, {28086}},
        {5, 14, 4, {30583}},
        {5, 7, 4, {0}},
    };
    // bap 1 has three levels of +-2/3 (21845), bap 2 has five levels in steps of 2/5 (13107), and
    // bap 4 has eleven levels, with codes packed base 3, 5 and 11. For example, code 16 under bap
    // 4 is 1*11 + 5, giving level 1 (-23831) and level 5 (0).
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bap " << c.bap << " code " << c.code);
        // The trailing 0x5 marker shows how many bits decoding consumed.
        Bits b({{c.code, c.bits}, {0x5, 3}});
        // Resets the group state so each case starts with a new code; otherwise a leftover value
        // from the previous case would be returned.
        resetMantissaGroups();
        frameError = 0;
        // Only the first value of a group reads bits; the rest come from the stored group.
        for (int v : c.values) EXPECT_EQ(getMantissa(c.bap, 0), v);
        EXPECT_EQ(frameError, 0);
        EXPECT_EQ(getBits(3), 0x5u) << "read exactly one code";
    }
}

TEST(Ac3Mantissas, AsymmetricWidthsAreSignedAndLeftAligned) {
    const int widths[16] = {0, 0, 0, 0, 0, 0, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16};
    for (int bap = 6; bap < 16; ++bap) {
        const int n = widths[bap];
        // The code has the top bit and bit 0 set. For n = 5 it is 17, and 17 << 11 = 34816, which
        // reads as -30720 in 16 bits.
        const uint32_t code = (1u << (n - 1)) | 1;  // most negative + 1
        Bits b({{code, n}, {0x3, 2}});
        const int expect = static_cast<int16_t>(static_cast<uint16_t>(code << (16 - n)));
        EXPECT_EQ(getMantissa(bap, 0), expect) << "bap " << bap;
        EXPECT_EQ(getBits(2), 0x3u);
    }
    // Bit 4 clear, so the value stays positive: 0x0F << 11 = 30720.
    Bits b6({{0x0F, 5}});
    EXPECT_EQ(getMantissa(6, 0), 0x0F << 11);
    Bits b15({{0x8001, 16}});
    EXPECT_EQ(getMantissa(15, 0), -32767);
}

// Each code is one past the largest valid one or higher: 27 = 3^3, 125 = 5^3, 121 = 11^2, and 7
// and 15 for the 7- and 15-level kinds.
TEST(Ac3Mantissas, InvalidCodesRaiseTheFrameErrorAndGiveZero) {
    buildMantissaGroupTables();
    struct Case {
        int bap;
        uint32_t code;
        int bits;
    } const cases[] = {{1, 27, 5}, {1, 31, 5}, {2, 125, 7}, {2, 127, 7}, {4, 121, 7}, {3, 7, 3}, {5, 15, 4}};
    for (const Case& c : cases) {
        Bits b({{c.code, c.bits}});
        resetMantissaGroups();
        frameError = 0;
        EXPECT_EQ(getMantissa(c.bap, 0), 0) << "bap " << c.bap << " code " << c.code;
        EXPECT_EQ(frameError, 1);
    }
}

// Channel 0 takes two 5-bit codes, then bin 2 starts a bap 1 group. Channel 1's two bap 1 bins
// take the remaining two values of that same group instead of reading a new code.
TEST(Ac3Mantissas, OneGroupSpansTheEndOfOneChannelAndTheStartOfTheNext) {
    buildMantissaGroupTables();
    Ac3Bsi b{};
    b.nfchans = 2;
    static Ac3AudioBlock blk;
    std::memset(&blk, 0, sizeof blk);
    blk.endmant[0] = 3;
    blk.endmant[1] = 2;
    blk.bap[0][0] = 6;  // 5 bits
    blk.bap[0][1] = 6;
    blk.bap[0][2] = 1;  // first of the group
    blk.bap[1][0] = 1;
    blk.bap[1][1] = 1;
    // 9 = levels (1, 0, 0): 0, -21845, -21845
    Bits bits({{0x10, 5}, {0x08, 5}, {9, 5}, {0x1F, 5}});
    static int16_t rows[6][256];
    std::memset(rows, 0, sizeof rows);
    frameError = 0;
    unpackMantissas(&b, &blk, rows);
    // Exponents are all 0, so values are unshifted: 0x10 << 11 = 0x8000 reads as -32768, and 0x08
    // << 11 = 16384.
    EXPECT_EQ(rows[0][0], -32768);
    EXPECT_EQ(rows[0][1], 0x08 << 11);
    EXPECT_EQ(rows[0][2], 0);
    EXPECT_EQ(rows[1][0], -21845);
    EXPECT_EQ(rows[1][1], -21845);
    EXPECT_EQ(getBits(5), 0x1Fu) << "the three values came from one code";
}

// The second unpackMantissas call reuses the same reader, which continues after the first 7 bits.
TEST(Ac3Mantissas, APartlyUsedGroupIsDiscardedAtTheNextBlock) {
    buildMantissaGroupTables();
    Ac3Bsi b{};
    b.nfchans = 1;
    static Ac3AudioBlock blk;
    std::memset(&blk, 0, sizeof blk);
    blk.endmant[0] = 1;
    blk.bap[0][0] = 2;
    static int16_t rows[6][256];
    // Block 1 uses the first value of code 124; block 2 reads a new code 0.
    Bits bits({{124, 7}, {0, 7}});
    unpackMantissas(&b, &blk, rows);
    EXPECT_EQ(rows[0][0], 26214);
    // Code 124 under bap 2 is level 4 three times (26214). If the two unused values carried over,
    // bin 0 would read 26214 again instead of decoding code 0 (-26214).
    unpackMantissas(&b, &blk, rows);
    EXPECT_EQ(rows[0][0], -26214);
}

// The exponent is applied as a right shift of the 16-bit mantissa.
TEST(Ac3Mantissas, ExponentShiftsTheMantissaArithmetically) {
    buildMantissaGroupTables();
    Ac3Bsi b{};
    b.nfchans = 1;
    static Ac3AudioBlock blk;
    std::memset(&blk, 0, sizeof blk);
    blk.endmant[0] = 2;
    blk.bap[0][0] = blk.bap[0][1] = 15;
    blk.exponent[0][0] = 3;
    blk.exponent[0][1] = 24;
    static int16_t rows[6][256];
    Bits bits({{0x8001, 16}, {0x7FFF, 16}});
    unpackMantissas(&b, &blk, rows);
    // -32767 / 8 = -4095.875, and the arithmetic shift rounds it down to -4096.
    EXPECT_EQ(rows[0][0], -32767 >> 3);  // -4096: floor
    // Shifting 32767 right by 24 leaves nothing.
    EXPECT_EQ(rows[0][1], 0);
}

// memset leaves every bap at 0, so only the dither flag differs between the two channels.
TEST(Ac3Mantissas, DitherOnlyWhereTheBapIsZeroAndTheFlagIsSet) {
    Ac3Bsi b{};
    b.nfchans = 2;
    static Ac3AudioBlock blk;
    std::memset(&blk, 0, sizeof blk);
    blk.endmant[0] = blk.endmant[1] = 253;
    blk.dithflag[0] = 1;
    static int16_t rows[6][256];
    // Bits({}) holds only the 32 padding bits, which lets the last check see that none were
    // consumed.
    Bits bits({});
    seedDither(0);
    unpackMantissas(&b, &blk, rows);
    int nonzero = 0;
    for (int bin = 0; bin < 253; ++bin) {
        EXPECT_GE(rows[0][bin], -23170);
        EXPECT_LE(rows[0][bin], 23170);
        nonzero += rows[0][bin] != 0;
        EXPECT_EQ(rows[1][bin], 0);
    }
    // A few draws may land on 0, so the test asks for more than 240 nonzero values out of 253.
    EXPECT_GT(nonzero, 240);
    EXPECT_EQ(bitsRemaining(), static_cast<int64_t>(bits.bytes.size()) * 8) << "dither reads no bits";
}

// Class 0 while every magnitude is at most 8192, class 2 up to 16384, and class 1 beyond that.
// Class 1 is sticky: once reached, smaller values do not lower it.
TEST(Ac3Mantissas, HeadroomClassOfAChannel) {
    struct Case {
        const char* name;
        std::vector<int> values;
        int cls;
    } const cases[] = {
        {"all within 8192", {8192, -8192, 100, 0}, 0},
        {"one of -9000", {10, -9000, 5}, 2},
        {"one of 8193", {8193}, 2},
        {"16384 is still class 2", {16384, -16384}, 2},
        {"16385 gives class 1 whatever follows", {16385, 5, -9000, 0}, 1},
        {"class 2 then -16385", {9000, -16385, 9000}, 1},
        {"full-precision coupled value", {70000}, 1},
    };
    for (const Case& c : cases) {
        int16_t cls = 0;
        // Values are int, so coupled values beyond 16 bits, such as 70000, reach the update
        // unclipped.
        for (int v : c.values) updateHeadroomClass(cls, v);
        EXPECT_EQ(cls, c.cls) << c.name;
    }
}

// ditherRand returns 15-bit draws from the seeded state.
TEST(Ac3Dither, FollowsTheWindowsRunTimeSequence) {
    seedDither(1);  // the run-time's default seed: its well-known first values
    EXPECT_EQ(ditherRand(), 41);
    EXPECT_EQ(ditherRand(), 18467);
    EXPECT_EQ(ditherRand(), 6334);
    EXPECT_EQ(ditherRand(), 26500);
    seedDither(0);
    EXPECT_EQ(ditherRand(), 38);
    EXPECT_EQ(ditherRand(), 7719);
}

TEST(Ac3Dither, TheMultiplyGivesTheQuotientForEveryDraw) {
    // All 32768 draws are checked: the scaled form must equal r * 46340 / 32767 - 23170 exactly.
    // For example, r = 16383 gives 23169 - 23170 = -1.
    for (uint32_t r = 0; r <= 32767; ++r)
        ASSERT_EQ(ditherFromRand(r), static_cast<int>(r) * 46340 / 32767 - 23170) << "r " << r;
}

TEST(Ac3Dither, AJumpOfKDrawsLandsWhereKDrawsDo) {
    // The starts include 0 and 0xFFFFFFFF, so the jump has to wrap the 32-bit state exactly as
    // single steps do.
    for (uint32_t start : {0u, 1u, 0x7FFFFFFFu, 0xDEADBEEFu, 0xFFFFFFFFu}) {
        uint32_t s = start;
        for (int k = 1; k <= 4; ++k) {
            // This overload advances s in place, one draw per k.
            ditherRand(s);
            EXPECT_EQ(ditherStateAhead(start, k), s) << "state " << start << ", " << k << " draws";
        }
    }
}

TEST(Ac3Dither, ValuesSpanPlusMinus23170) {
    seedDither(0);
    int lo = 0, hi = 0;
    // 200000 draws are enough to see the extremes. The low end needs draw 0; the high end is
    // allowed 2 below 23170.
    for (int i = 0; i < 200000; ++i) {
        const int v = ditherValue();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, -23170);
    EXPECT_GE(hi, 23168);
    EXPECT_LE(hi, 23170);
    EXPECT_EQ(0 * 46340 / 32767 - 23170, -23170);
    EXPECT_EQ(32767 * 46340 / 32767 - 23170, 23170);
}

// Every level's run kernel against the definition: runs of every length
// around the four-lane steps, exponents across 0 ... 31 (0 and 1 give the
// largest values), starting states with every high bit pattern; values,
// largest magnitude and the state after the run.
TEST(Ac3Dither, RunKernelsMatchTheDefinition) {
    // Each case fills an exponent row, some from their own generator seeded by the loop.
    struct Case {
        const char* name;
        int (*exponent)(int bin, uint32_t& seed);
    } const cases[] = {
        {"random 0 ... 24", [](int, uint32_t& s) { return static_cast<int>((s = s * 69069u + 1u) >> 16) % 25; }},
        {"random 0 ... 31", [](int, uint32_t& s) { return static_cast<int>((s = s * 69069u + 1u) >> 16) % 32; }},
        {"all 0", [](int, uint32_t&) { return 0; }},
        {"all 1", [](int, uint32_t&) { return 1; }},
        {"0, 1, 15, 16, 31 in turn",
         [](int bin, uint32_t&) {
             constexpr int kTurn[] = {0, 1, 15, 16, 31};
             return kTurn[bin % 5];
         }},
    };
    for (const Case& c : cases) {
        for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 31, 64, 253}) {
            for (uint32_t start : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
                // XOR with n gives each run length its own exponent row.
                uint32_t seed = start ^ static_cast<uint32_t>(n);
                int16_t exponent[256];
                for (int bin = 0; bin < 256; ++bin) exponent[bin] = static_cast<int16_t>(c.exponent(bin, seed));
                // One extra element past the run checks that kernels stop at n.
                int16_t expect[256 + 1], got[256 + 1];
                uint32_t expectState = start;
                const int expectPeak = ditherRunReference(expectState, exponent, expect, n);
                for (int level = 0; level < 4; ++level) {
                    // The 0x55 fill makes got[n] read 0x5555 unless a kernel writes past the run.
                    std::memset(got, 0x55, sizeof got);
                    uint32_t state = start;
                    // Every level starts from the same state as the reference, so values, peak and
                    // final state must all match it.
                    const int peak = ditherRunForLevel(level)(state, exponent, got, n);
                    ASSERT_EQ(0, std::memcmp(expect, got, n * sizeof(int16_t)))
                        << c.name << ", n " << n << ", level " << level << ", start " << start;
                    EXPECT_EQ(got[n], 0x5555) << "wrote past the run";
                    EXPECT_EQ(peak, expectPeak) << c.name << ", n " << n << ", level " << level;
                    EXPECT_EQ(state, expectState) << c.name << ", n " << n << ", level " << level;
                }
            }
        }
    }
}

}  // namespace
}  // namespace ac3
