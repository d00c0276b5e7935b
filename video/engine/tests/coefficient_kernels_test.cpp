// Coefficient kernels: every SIMD kernel against the integer reference on
// random blocks at each CPU level, and the decoding rules on hand-made codes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "video/engine/block_decoding.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/prediction_buffer.h"
#include "video/engine/test_hooks.h"
#include "video/engine/tests/block_test_support.h"

namespace mpeg2 {
namespace {

using testing::BitWriter;
using testing::CodeTable;
using testing::CoefficientEncoder;
using testing::loadRing;

enum class Kind { IntraB14, IntraB15, NonIntra };

CoefficientKernel referenceOf(Kind kind) {
    switch (kind) {
    case Kind::IntraB14: return decodeIntraB14Reference;
    case Kind::IntraB15: return decodeIntraB15Reference;
    default: return decodeNonIntraReference;
    }
}
CoefficientKernel entryOf(const BlockKernels& k, Kind kind) {
    switch (kind) {
    case Kind::IntraB14: return k.intraB14;
    case Kind::IntraB15: return k.intraB15;
    default: return k.nonIntra;
    }
}

struct Outcome {
    int result;
    uint32_t readPosition;
    uint32_t bitsAvailable;
    std::array<int16_t, 64> block;
    bool operator==(const Outcome&) const = default;
};

// Runs a kernel on the ring as loaded, with quantiser row `quant`.
Outcome run(CoefficientKernel kernel, const std::vector<uint8_t>& bytes, uint32_t offset, int dc,
            const uint16_t* quant, const uint8_t* scan) {
    loadRing(bytes, uint32_t(bytes.size() * 8), offset);
    intraQuantRow = quant;
    nonIntraQuantRow = quant;
    std::memset(blockCoefficients[3], 0, sizeof blockCoefficients[3]);
    currentBlock = blockCoefficients[3];
    Outcome o;
    o.result = kernel(scan, dc);
    clearPackedState();
    o.readPosition = bitstreamRing.readPosition;
    o.bitsAvailable = bitstreamRing.bitsAvailable;
    std::memcpy(o.block.data(), blockCoefficients[3], sizeof o.block);
    return o;
}

class CoefficientKernelTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngineForTesting(); }
    void TearDown() override { resetEngineForTesting(); }
};

// A random block: mostly short codes, with escapes of any run and level
// (0 and -2048 included) and, now and then, a run past coefficient 63 or
// plain noise where a code should be.
std::vector<uint8_t> randomBlock(std::mt19937& rng, const CoefficientEncoder& enc, Kind kind,
                                 uint32_t* offset) {
    BitWriter w;
    *offset = rng() % 8;
    w.put(rng(), int(*offset));
    const CodeTable later = kind == Kind::IntraB15 ? CodeTable::B15Next : CodeTable::B14Next;
    CodeTable table = kind == Kind::NonIntra ? CodeTable::B14First : later;
    int index = kind == Kind::NonIntra ? 0 : 1;
    const int style = int(rng() % 10);
    const int count = int(rng() % 65);
    for (int n = 0; n < count; ++n) {
        int run = style < 4 ? int(rng() % 3) : int(rng() % 8);
        if (style == 9 && rng() % 8 == 0) run = int(rng() % 64);
        if (style != 9 && index + run > 63) break;
        int level;
        const uint32_t r = rng() % 100;
        if (r < 60)
            level = 1 + int(rng() % 3);
        else if (r < 85)
            level = 1 + int(rng() % 40);
        else
            level = int(rng() % 4096) - 2048;
        if (rng() % 2 && level > -2048) level = -level;
        if (rng() % 20 == 0)
            CoefficientEncoder::escape(w, run, level);
        else
            enc.coefficient(w, table, run, level);
        table = later;
        index += run + 1;
    }
    if (style == 8 && rng() % 2) {
        for (int b = 0; b < 4; ++b) w.put(rng(), 32);  // noise
    } else {
        enc.endOfBlock(w, table);
    }
    w.put(rng(), 32);
    return w.bytes();
}

std::array<uint16_t, 64> randomQuantRow(std::mt19937& rng) {
    std::array<uint16_t, 64> q;
    const int style = int(rng() % 4);
    for (auto& v : q) {
        if (style == 0)
            v = uint16_t(rng());  // beyond any real matrix: products wrap
        else if (style == 1)
            v = uint16_t(16 * (1 + rng() % 112));
        else
            v = uint16_t(1 + rng() % 28560);
    }
    return q;
}

TEST_F(CoefficientKernelTest, EveryKernelMatchesTheReferenceAtEveryCpuLevel) {
    std::mt19937 rng(1234);
    CoefficientEncoder enc;
    for (int level = 0; level <= 3; ++level) {
        const BlockKernels kernels = blockKernelsForLevel(level);
        for (Kind kind : {Kind::IntraB14, Kind::IntraB15, Kind::NonIntra}) {
            int decodedBlocks = 0;
            for (int n = 0; n < 4000; ++n) {
                uint32_t offset;
                std::vector<uint8_t> bytes;
                if (n % 16 == 15) {
                    offset = rng() % 8;
                    bytes.resize(600);
                    for (auto& b : bytes) b = uint8_t(rng() % 3 ? rng() : 0);
                } else {
                    bytes = randomBlock(rng, enc, kind, &offset);
                }
                const auto quant = randomQuantRow(rng);
                int dc = int(rng() % 16384) - 8192;
                if (n % 50 == 0) dc = int(rng());  // dc * 8 wraps in 16 bits
                const uint8_t* scan = scanOrders[rng() % 2];
                const Outcome expected = run(referenceOf(kind), bytes, offset, dc, quant.data(), scan);
                const Outcome actual = run(entryOf(kernels, kind), bytes, offset, dc, quant.data(), scan);
                ASSERT_EQ(expected, actual) << "level " << level << " kind " << int(kind) << " block " << n;
                decodedBlocks += expected.result;
            }
            EXPECT_GT(decodedBlocks, 2500) << "the random blocks should mostly be valid";
        }
    }
}

TEST_F(CoefficientKernelTest, SelectionFollowsTheCpuLevel) {
    struct Case {
        int level;
        CoefficientKernel b14, b15, nonIntra;
    } cases[] = {
        {0, decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx},
        {1, decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx},
        {2, decodeIntraB14MmxExt, decodeIntraB15MmxExt, decodeNonIntraMmxExt},
        {3, decodeIntraB14MmxExt, decodeIntraB15MmxExt, decodeNonIntraMmxExt},
    };
    for (const Case& c : cases) {
        forceCpuLevelForTesting(c.level);
        EXPECT_EQ(selectBlockKernels(), 1);
        EXPECT_EQ(blockKernels.intraB14, c.b14) << c.level;
        EXPECT_EQ(blockKernels.intraB15, c.b15) << c.level;
        EXPECT_EQ(blockKernels.nonIntra, c.nonIntra) << c.level;
    }
}

// Expected rows for dequantised values v at raster positions p, accumulated
// as the kernels do (the DC row first for intra blocks).
struct Coefficient {
    int position;
    int value;  // after dequantisation
};
std::array<int16_t, 64> expectedBlock(bool intra, int dc, const std::vector<Coefficient>& coefficients) {
    std::array<int16_t, 64> b{};
    if (intra)
        for (int k = 0; k < 8; ++k) b[k] = int16_t((int16_t(dc * 8) * 16384) >> 16);
    for (const Coefficient& c : coefficients) {
        for (int k = 0; k < 8; ++k) {
            int d = (int16_t(c.value) * rowIdctTable[c.position][k]) >> 16;
            if (!intra) d = (d + 1) >> 1;  // the non-intra halving rounds
            int v = b[(c.position & ~7) + k] + d;
            b[(c.position & ~7) + k] = int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
        }
    }
    return b;
}

struct EdgeCase {
    const char* name;
    Kind kind;
    const char* bits;
    int dc;
    uint16_t weight;  // every entry of the quantiser row
    int result;
    int consumed;
    std::vector<Coefficient> coefficients;  // position, dequantised value
};

TEST_F(CoefficientKernelTest, DecodingRules) {
    // With weight 2 an intra coefficient's dequantised value is its level and
    // a non-intra one's 2 * level +- 1.
    const EdgeCase cases[] = {
        {"intra end_of_block first: the flat DC row", Kind::IntraB14, "10", 1024, 2, 1, 2, {}},
        {"B.14 run 1 level 1 lands on scan[2]", Kind::IntraB14, "0110 10", 0, 2, 1, 6, {{8, 1}}},
        {"B.15 end_of_block is 0110", Kind::IntraB15, "0110", 5, 2, 1, 4, {}},
        {"B.15 10s is run 0 level 1", Kind::IntraB15, "101 0110", 0, 2, 1, 7, {{1, -1}}},
        {"B.15 (0,5) is 11101", Kind::IntraB15, "111010 0110", 0, 2, 1, 10, {{1, 5}}},
        {"B.14 (0,5) is 0010 0110", Kind::IntraB14, "001001100 10", 0, 2, 1, 11, {{1, 5}}},
        {"B.15 (0,15) is 1111 1111", Kind::IntraB15, "111111111 0110", 0, 2, 1, 13, {{1, -15}}},
        {"B.15 9-bit (5,2)", Kind::IntraB15, "0000001000 0110", 0, 2, 1, 14, {{3, 2}}},
        {"B.14 10-bit (16,1)", Kind::IntraB14, "00000010000 10", 0, 2, 1, 13, {{19, 1}}},
        {"13-bit (0,12)", Kind::IntraB14, "00000000110100 10", 0, 2, 1, 16, {{1, 12}}},
        {"13-bit (1,7)", Kind::IntraB15, "00000000101011 0110", 0, 2, 1, 18, {{8, -7}}},
        {"13-bit (22,1)", Kind::IntraB14, "00000000111110 10", 0, 2, 1, 16, {{34, 1}}},
        {"13-bit (10,2)", Kind::IntraB14, "00000000100000 10", 0, 2, 1, 16, {{25, 2}}},
        {"16-bit (1,18)", Kind::IntraB14, "00000000000100000 10", 0, 2, 1, 19, {{8, 18}}},
        {"15-bit (0,40)", Kind::IntraB15, "0000000000100001 0110", 0, 2, 1, 20, {{1, -40}}},
        {"intra escape 4095 is -1", Kind::IntraB14, "000001 000000 111111111111 10", 0, 2, 1, 26, {{1, -1}}},
        {"intra escape 2048 is -2048", Kind::IntraB14, "000001 000000 100000000000 10", 0, 2, 1, 26,
         {{1, -2048}}},
        {"intra escape level 0 is taken", Kind::IntraB14, "000001 000001 000000000000 10", 0, 2, 1, 26, {}},
        {"non-intra escape 4095 is -3", Kind::NonIntra, "000001 000000 111111111111 10", 0, 2, 1, 26,
         {{0, -3}}},
        {"non-intra escape 2048 is -4097", Kind::NonIntra, "000001 000000 100000000000 10", 0, 2, 1, 26,
         {{0, -4097}}},
        {"non-intra first code 1s", Kind::NonIntra, "10 10", 0, 2, 1, 4, {{0, 3}}},
        {"non-intra first code 11 is level -1, not run 0 level 1", Kind::NonIntra, "11 10", 0, 2, 1, 4,
         {{0, -3}}},
        {"non-intra later 11s is run 0 level 1", Kind::NonIntra, "10 110 10", 0, 2, 1, 7, {{0, 3}, {1, 3}}},
        {"intra run to index 64 fails before end_of_block", Kind::IntraB14, "000001 111111 000000000001 10", 0,
         2, 0, 24, {}},
        {"non-intra run 63 reaches the last coefficient", Kind::NonIntra, "000001 111111 000000000001 10", 0,
         2, 1, 26, {{63, 3}}},
        {"twelve zeros: error, code left unread", Kind::IntraB14, "0110 000000000000 1111", 0, 2, 0, 4,
         {{8, 1}}},
        {"non-intra escape level 0 stays 0", Kind::NonIntra, "000001 000000 000000000000 10", 0, 2, 1, 26, {}},
        {"odd weights: (value * W) >> 1 floors", Kind::NonIntra, "11 10", 0, 3, 1, 4, {{0, -5}}},
        {"products wrap in 16 bits", Kind::IntraB14, "000001 000000 011111111111 10", 0, 28560, 1, 26,
         {{1, int16_t((2047 * 28560) >> 1)}}},
        {"row sums saturate", Kind::IntraB14,
         "000001 000000 011111111111 000001 000011 011111111111 000001 000000 011111111111 10", 4000, 32, 1,
         74, {{1, 32752}, {2, 32752}, {3, 32752}}},
        {"dc * 8 wraps in 16 bits", Kind::IntraB14, "10", 5000, 2, 1, 2, {}},
    };
    for (int level : {0, 2}) {
        const BlockKernels kernels = blockKernelsForLevel(level);
        for (const EdgeCase& c : cases) {
            SCOPED_TRACE(c.name);
            BitWriter w;
            w.put(c.bits);
            std::array<uint16_t, 64> quant;
            quant.fill(c.weight);
            const bool intra = c.kind != Kind::NonIntra;
            const auto expected = expectedBlock(intra, c.dc, c.coefficients);
            for (CoefficientKernel k : {referenceOf(c.kind), entryOf(kernels, c.kind)}) {
                const Outcome o = run(k, w.bytes(), 0, c.dc, quant.data(), scanOrders[0]);
                EXPECT_EQ(o.result, c.result);
                EXPECT_EQ(int(o.readPosition), c.consumed);
                EXPECT_EQ(o.bitsAvailable, uint32_t(w.bytes().size() * 8 - c.consumed));
                if (c.result) {
                    EXPECT_EQ(o.block, expected);
                }
            }
        }
    }
}

TEST_F(CoefficientKernelTest, FlatDcRowIsTwiceTheDc) {
    const std::array<uint16_t, 64> quant{};
    for (int dc : {0, 1, 255, 1024, 2047, 4095}) {
        BitWriter w;
        w.put("10");
        const Outcome e = run(blockKernelsForLevel(3).intraB14, w.bytes(), 0, dc, quant.data(), scanOrders[0]);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(e.block[k], 2 * dc) << dc;
        for (int k = 8; k < 64; ++k) EXPECT_EQ(e.block[k], 0);
    }
}

TEST_F(CoefficientKernelTest, SixtyFourCoefficientsThenEndOfBlock) {
    CoefficientEncoder enc;
    std::array<uint16_t, 64> quant;
    quant.fill(2);
    for (bool extra : {false, true}) {
        BitWriter w;
        enc.coefficient(w, CodeTable::B14First, 0, 1);
        for (int i = 1; i < 64 + int(extra); ++i) enc.coefficient(w, CodeTable::B14Next, 0, 1);
        enc.endOfBlock(w, CodeTable::B14Next);
        for (CoefficientKernel k : {decodeNonIntraReference, decodeNonIntraMmx, decodeNonIntraMmxExt})
            EXPECT_EQ(run(k, w.bytes(), 0, 0, quant.data(), scanOrders[1]).result, extra ? 0 : 1);
    }
}

// Predicted pictures add one coded block onto another through a whole GOP,
// so the row pass of a non-intra block must carry no mean error: a biased
// halving (a plain shift after the truncating multiply, about -0.75 per
// coefficient) made chroma drift to 38.6 dB over eleven P pictures.
TEST_F(CoefficientKernelTest, NonIntraRowsCarryNoMeanError) {
    std::mt19937 random(7);
    std::array<uint16_t, 64> quant;
    double sum = 0, absolute = 0;
    long samples = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        for (auto& q : quant) q = uint16_t(2 + random() % 60);
        // Escaped coefficients at zigzag indices 0, 1 and 5: raster 0, 1, 2,
        // all in row 0, where a bias moves every sample of the block.
        BitWriter w;
        const int indices[] = {0, 1, 5};
        int levels[3], previous = -1;
        for (int n = 0; n < 3; ++n) {
            levels[n] = int(random() % 81) - 40;
            w.put("000001");
            w.put(uint32_t(indices[n] - previous - 1), 6);
            w.put(uint32_t(levels[n]) & 4095u, 12);
            previous = indices[n];
        }
        w.put("10");
        double exact[8] = {};
        const int raster[] = {0, 1, 2};
        for (int n = 0; n < 3; ++n) {
            const int value = 2 * levels[n] + (levels[n] > 0) - (levels[n] < 0);
            const int v = (value * quant[raster[n]]) >> 1;
            for (int k = 0; k < 8; ++k) exact[k] += v * double(rowIdctTable[raster[n]][k]) / 131072.0;
        }
        for (CoefficientKernel k : {decodeNonIntraReference, decodeNonIntraMmx, decodeNonIntraMmxExt}) {
            const Outcome o = run(k, w.bytes(), 0, 0, quant.data(), scanOrders[0]);
            ASSERT_EQ(o.result, 1);
            for (int c = 0; c < 8; ++c) {
                sum += o.block[c] - exact[c];
                absolute += std::abs(o.block[c] - exact[c]);
                ++samples;
            }
        }
    }
    EXPECT_LT(std::abs(sum / samples), 0.15) << "mean error of a row element";
    EXPECT_LT(absolute / samples, 1.0) << "mean absolute error of a row element";
}

TEST(CoefficientTables, ScanOrdersArePermutationsStartingAtDc) {
    for (const auto& scan : scanOrders) {
        std::array<int, 64> seen{};
        for (int i = 0; i < 64; ++i) ++seen[scan[i]];
        for (int n : seen) EXPECT_EQ(n, 1);
        EXPECT_EQ(scan[0], 0);
        EXPECT_EQ(scan[63], 63);
    }
    EXPECT_EQ(scanOrders[0][2], 8);   // zigzag goes down after the first step right
    EXPECT_EQ(scanOrders[1][1], 8);   // alternate goes down the first column
    EXPECT_EQ(scanOrders[1][3], 24);
}

TEST(CoefficientTables, RowTableIsTheScaledCosines) {
    // Rows as the transform needs them, within the rounding the kernels allow.
    const int16_t telling[][8] = {
        {16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384},
        {22725, 19265, 12872, 4520, -4520, -12872, -19265, -22725},
        {21407, 8867, -8867, -21407, -21407, -8867, 8867, 21407},
        {22725, 22725, 22725, 22725, 22725, 22725, 22725, 22725},
        {31521, 26722, 17855, 6269, -6269, -17855, -26722, -31521},
        {1247, -3551, 5315, -6270, 6270, -5315, 3551, -1247},
    };
    const int rows[] = {0, 1, 2, 8, 9, 63};
    for (int n = 0; n < 6; ++n)
        for (int k = 0; k < 8; ++k) EXPECT_NEAR(rowIdctTable[rows[n]][k], telling[n][k], 2) << rows[n];
}

}  // namespace
}  // namespace mpeg2
