// Coefficient kernels: every SIMD kernel against the integer reference on
// random blocks at each CPU level, and the decoding rules on hand-made codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "video/engine/block_decoding.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/idct.h"
#include "video/engine/idct_constants.h"
#include "video/engine/prediction_buffer.h"
#include "video/engine/test_hooks.h"
#include "video/engine/tests/block_test_support.h"

namespace mpeg2 {
namespace {

using testing::BitWriter;
using testing::CodeTable;
using testing::CoefficientEncoder;
using testing::loadRing;

// Which kernel family a test drives. The intra kinds begin after the DC at scan index 1 and use
// one table for every code. NonIntra begins at index 0 with the B.14 first-code table, then
// switches to B.14's later table, as randomBlock and the per-code test build their bits.
enum class Kind { IntraB14, IntraB15, NonIntra };

// Maps a kind to the integer reference kernel that the SIMD kernels must equal bit for bit; any
// kind other than the two intra ones falls to the non-intra reference.
CoefficientKernel referenceOf(Kind kind) {
    switch (kind) {
        case Kind::IntraB14: return decodeIntraB14Reference;
        case Kind::IntraB15: return decodeIntraB15Reference;
        default: return decodeNonIntraReference;
    }
}
// Picks the same kind's kernel out of one CPU level's kernel set, so that the same kind taken from
// referenceOf and entryOf can be run on identical input and compared.
CoefficientKernel entryOf(const BlockKernels& k, Kind kind) {
    switch (kind) {
        case Kind::IntraB14: return k.intraB14;
        case Kind::IntraB15: return k.intraB15;
        default: return k.nonIntra;
    }
}

// Everything a kernel leaves behind, taken after each call: its return value, where the ring's
// read position ended, the bits still queued and the 64 stored row values. The defaulted equality
// compares all four, so one ASSERT_EQ catches a kernel that decodes correctly but consumes a
// different number of bits.
struct Outcome {
    int result;
    uint32_t readPosition;
    uint32_t bitsAvailable;
    std::array<int32_t, 64> block;
    bool operator==(const Outcome&) const = default;
};

// Runs a kernel on the ring as loaded, with quantiser row `quant`.
Outcome run(CoefficientKernel kernel, const std::vector<uint8_t>& bytes, uint32_t offset, int dc, const uint16_t* quant,
            const uint8_t* scan) {
    // All written bytes, the trailing zero padding of BitWriter::bytes included, are queued, so
    // running off the end of a block reads zeros rather than stale ring contents.
    loadRing(bytes, uint32_t(bytes.size() * 8), offset);
    // Both quantiser row pointers get the same row, so one helper serves the intra and non-intra
    // kernels alike.
    intraQuantRow = quant;
    nonIntraQuantRow = quant;
    // The block is zeroed before every call because stored values are compared whole. Without
    // this, the reference run's output would still be in the block when the kernel under test
    // runs.
    std::memset(blockCoefficients[3], 0, sizeof blockCoefficients[3]);
    currentBlock = blockCoefficients[3];
    Outcome o;
    o.result = kernel(scan, dc);
    // The ring readings are taken only after clearPackedState, in the same order for every kernel,
    // so reference and SIMD outcomes describe the same point.
    clearPackedState();
    o.readPosition = bitstreamRing.readPosition;
    o.bitsAvailable = bitstreamRing.bitsAvailable;
    std::memcpy(o.block.data(), blockCoefficients[3], sizeof o.block);
    return o;
}

// Each test starts and ends from a reset engine, so a CPU level forced by one test, as
// SelectionFollowsTheCpuLevel does, cannot change which kernels a later test sees.
class CoefficientKernelTest : public ::testing::Test {
protected:
    void SetUp() override { resetEngineForTesting(); }
    void TearDown() override { resetEngineForTesting(); }
};

// A random block: mostly short codes, with escapes of any run and level
// (0 and -2048 included) and, now and then, a run past coefficient 63 or
// plain noise where a code should be.
std::vector<uint8_t> randomBlock(std::mt19937& rng, const CoefficientEncoder& enc, Kind kind, uint32_t* offset) {
    // *offset random leading bits (0..7) make the block start mid-byte; the caller passes the same
    // offset to run as the read position.
    BitWriter w;
    *offset = rng() % 8;
    w.put(rng(), int(*offset));
    // Intra blocks take their first AC code from the later table at index 1, after the DC.
    // Non-intra blocks start at index 0 with B14First.
    const CodeTable later = kind == Kind::IntraB15 ? CodeTable::B15Next : CodeTable::B14Next;
    CodeTable table = kind == Kind::NonIntra ? CodeTable::B14First : later;
    int index = kind == Kind::NonIntra ? 0 : 1;
    // The style shapes the whole block. Styles 0-3 use runs 0-2, which make long dense blocks; the
    // others use runs 0-7. Style 8 may end in noise, and style 9 may jump past coefficient 63.
    const int style = int(rng() % 10);
    // 0 to 64 codes. With index starting at 0 or 1, the guard below usually stops a block before
    // index 63 is passed.
    const int count = int(rng() % 65);
    for (int n = 0; n < count; ++n) {
        int run = style < 4 ? int(rng() % 3) : int(rng() % 8);
        if (style == 9 && rng() % 8 == 0) run = int(rng() % 64);
        // Outside style 9, stop rather than write a run that would pass coefficient 63, keeping
        // most blocks decodable.
        if (style != 9 && index + run > 63) break;
        int level;
        const uint32_t r = rng() % 100;
        // 60% of levels are 1-3 and 25% are 1-40, both mostly covered by short codes. The last 15%
        // span -2048..2047, which forces escapes.
        if (r < 60)
            level = 1 + int(rng() % 3);
        else if (r < 85)
            level = 1 + int(rng() % 40);
        else
            level = int(rng() % 4096) - 2048;
        // -2048 is not negated: its negation, 2048, is outside the signed 12-bit escape range that
        // the other levels stay within.
        if (rng() % 2 && level > -2048) level = -level;
        // One code in twenty is escaped even when a short code exists, so escapes also carry small
        // levels.
        if (rng() % 20 == 0)
            CoefficientEncoder::escape(w, run, level);
        else
            enc.coefficient(w, table, run, level);
        // After the first code every code comes from the later table, which matters only for
        // NonIntra, where B14First differs.
        table = later;
        index += run + 1;
    }
    // Half of style 8's blocks replace end_of_block with 128 random bits, which end in an error or
    // a run past the end.
    if (style == 8 && rng() % 2) {
        for (int b = 0; b < 4; ++b) w.put(rng(), 32);  // noise
    } else {
        enc.endOfBlock(w, table);
    }
    // Random bits after the block give the kernels real data to load ahead of the current code.
    w.put(rng(), 32);
    return w.bytes();
}

// Style 0 (one in four) draws any 16-bit entry, whose products exceed 32 bits; style 1 draws
// multiples of 16 from 16 to 1792. Styles 2 and 3 both draw 1..28560, the weight the edge cases
// use to push products to the 2047 limit.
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

// For each of the four CPU levels and each kind, 4000 cases go to the reference and the level's
// kernel, and the whole Outcome must match. Every sixteenth case is raw bytes instead of a coded
// block, about one byte in three zero, which exercises the error paths.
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
                // The DC runs well beyond -2048..2047, and every fiftieth case takes any 32-bit
                // value, so the DC clamping is compared too.
                int dc = int(rng() % 16384) - 8192;
                if (n % 50 == 0) dc = int(rng());  // far outside -2048..2047
                const uint8_t* scan = scanOrders[rng() % 2];
                const Outcome expected = run(referenceOf(kind), bytes, offset, dc, quant.data(), scan);
                const Outcome actual = run(entryOf(kernels, kind), bytes, offset, dc, quant.data(), scan);
                ASSERT_EQ(expected, actual) << "level " << level << " kind " << int(kind) << " block " << n;
                // Sums the reference results, which the edge cases show as 1 for a decoded block
                // and 0 for an error. Requiring more than 2500 of 4000 keeps the comparison from
                // being dominated by early failures.
                decodedBlocks += expected.result;
            }
            EXPECT_GT(decodedBlocks, 2500) << "the random blocks should mostly be valid";
        }
    }
}

// Levels 0 and 1 share the MMX kernels, level 2 takes MMX-ext and level 3 SSE2. selectBlockKernels
// reads the forced level, reports 1 and fills the global blockKernels.
TEST_F(CoefficientKernelTest, SelectionFollowsTheCpuLevel) {
    struct Case {
        int level;
        CoefficientKernel b14, b15, nonIntra;
    } cases[] = {
        {0, decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx},
        {1, decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx},
        {2, decodeIntraB14MmxExt, decodeIntraB15MmxExt, decodeNonIntraMmxExt},
        {3, decodeIntraB14Sse2, decodeIntraB15Sse2, decodeNonIntraSse2},
    };
    for (const Case& c : cases) {
        forceCpuLevelForTesting(c.level);
        EXPECT_EQ(selectBlockKernels(), 1);
        EXPECT_EQ(blockKernels.intraB14, c.b14) << c.level;
        EXPECT_EQ(blockKernels.intraB15, c.b15) << c.level;
        EXPECT_EQ(blockKernels.nonIntra, c.nonIntra) << c.level;
    }
}

// Expected rows for dequantised coefficients F'' at raster positions p,
// accumulated as the kernels do: the 32-bit products with the table.
struct Coefficient {
    // Raster position 0..63, i.e. row * 8 + column, not the scan index.
    int position;
    int value;  // F'', after mismatch control
};
// Builds what the kernels store, which is row sums, not F''. Each coefficient at raster p adds
// value * rowIdctTable[p][k] to all 8 entries of its row, p & ~7. An intra DC, held to
// -2048..2047, fills row 0 with dc * 16384. For example, {8, 1} adds rowIdctTable[8][k], about
// 16069, to b[8..15].
std::array<int32_t, 64> expectedBlock(bool intra, int dc, const std::vector<Coefficient>& coefficients) {
    std::array<int32_t, 64> b{};
    if (intra)
        for (int k = 0; k < 8; ++k) b[k] = std::clamp(dc, -2048, 2047) * 16384;
    for (const Coefficient& c : coefficients)
        for (int k = 0; k < 8; ++k) b[(c.position & ~7) + k] += c.value * rowIdctTable[c.position][k];
    return b;
}

struct EdgeCase {
    const char* name;
    Kind kind;
    const char* bits;
    int dc;
    // Each case fills the whole row with this weight, so F'' does not depend on position.
    uint16_t weight;  // every entry of the quantiser row
    int result;
    // Bits the kernel must advance the read position by, end_of_block included on success.
    int consumed;
    std::vector<Coefficient> coefficients;  // position, F''
};

// For example, "non-intra first code 1s" reads '1' then sign '0' as run 0 level +1 at index 0.
// With weight 32, F'' = ((2 * 1 + 1) * 32) >> 5 = 3, which is odd, so there is no mismatch entry.
// The '10' end_of_block brings the total consumed to 4 bits.
TEST_F(CoefficientKernelTest, DecodingRules) {
    // With weight 16 an intra coefficient's F'' is its level, with weight 32
    // a non-intra one's is 2 * level +- 1. Where the coefficients (the intra
    // DC included) sum to an even number, mismatch control gives F''[7][7]
    // (raster 63) the opposite lowest bit: the {63, ...} entries.
    const EdgeCase cases[] = {
        {"intra end_of_block first: the flat DC row", Kind::IntraB14, "10", 1024, 16, 1, 2, {{63, 1}}},
        {"B.14 run 1 level 1 lands on scan[2]", Kind::IntraB14, "0110 10", 0, 16, 1, 6, {{8, 1}}},
        {"B.15 end_of_block is 0110", Kind::IntraB15, "0110", 5, 16, 1, 4, {}},
        {"B.15 10s is run 0 level 1", Kind::IntraB15, "101 0110", 0, 16, 1, 7, {{1, -1}}},
        {"B.15 (0,5) is 11101", Kind::IntraB15, "111010 0110", 0, 16, 1, 10, {{1, 5}}},
        {"B.14 (0,5) is 0010 0110", Kind::IntraB14, "001001100 10", 0, 16, 1, 11, {{1, 5}}},
        {"B.15 (0,15) is 1111 1111", Kind::IntraB15, "111111111 0110", 0, 16, 1, 13, {{1, -15}}},
        {"B.15 9-bit (5,2)", Kind::IntraB15, "0000001000 0110", 0, 16, 1, 14, {{3, 2}, {63, 1}}},
        {"B.14 10-bit (16,1)", Kind::IntraB14, "00000010000 10", 0, 16, 1, 13, {{19, 1}}},
        {"13-bit (0,12)", Kind::IntraB14, "00000000110100 10", 0, 16, 1, 16, {{1, 12}, {63, 1}}},
        {"13-bit (1,7)", Kind::IntraB15, "00000000101011 0110", 0, 16, 1, 18, {{8, -7}}},
        {"13-bit (22,1)", Kind::IntraB14, "00000000111110 10", 0, 16, 1, 16, {{34, 1}}},
        {"13-bit (10,2)", Kind::IntraB14, "00000000100000 10", 0, 16, 1, 16, {{25, 2}, {63, 1}}},
        {"16-bit (1,18)", Kind::IntraB14, "00000000000100000 10", 0, 16, 1, 19, {{8, 18}, {63, 1}}},
        {"15-bit (0,40)", Kind::IntraB15, "0000000000100001 0110", 0, 16, 1, 20, {{1, -40}, {63, 1}}},
        {"intra escape 4095 is -1", Kind::IntraB14, "000001 000000 111111111111 10", 0, 16, 1, 26, {{1, -1}}},
        {"intra escape 2048 is -2048",
         Kind::IntraB14,
         "000001 000000 100000000000 10",
         0,
         16,
         1,
         26,
         {{1, -2048}, {63, 1}}},
        {"intra escape level 0 is taken", Kind::IntraB14, "000001 000001 000000000000 10", 0, 16, 1, 26, {{63, 1}}},
        {"non-intra escape 4095 is -3", Kind::NonIntra, "000001 000000 111111111111 10", 0, 32, 1, 26, {{0, -3}}},
        {"non-intra escape 2048 is held at -2048",
         Kind::NonIntra,
         "000001 000000 100000000000 10",
         0,
         32,
         1,
         26,
         {{0, -2048}, {63, 1}}},
        {"non-intra first code 1s", Kind::NonIntra, "10 10", 0, 32, 1, 4, {{0, 3}}},
        {"non-intra first code 11 is level -1, not run 0 level 1", Kind::NonIntra, "11 10", 0, 32, 1, 4, {{0, -3}}},
        {"non-intra later 11s is run 0 level 1", Kind::NonIntra, "10 110 10", 0, 32, 1, 7, {{0, 3}, {1, 3}, {63, 1}}},
        {"intra run to index 64 fails before end_of_block",
         Kind::IntraB14,
         "000001 111111 000000000001 10",
         0,
         16,
         0,
         24,
         {}},
        {"non-intra run 63 reaches the last coefficient",
         Kind::NonIntra,
         "000001 111111 000000000001 10",
         0,
         32,
         1,
         26,
         {{63, 3}}},
        {"twelve zeros: error, code left unread", Kind::IntraB14, "0110 000000000000 1111", 0, 16, 0, 4, {{8, 1}}},
        {"non-intra escape level 0 stays 0", Kind::NonIntra, "000001 000000 000000000000 10", 0, 32, 1, 26, {{63, 1}}},
        {"negative products truncate toward zero", Kind::NonIntra, "11 10", 0, 33, 1, 4, {{0, -3}}},
        {"products are held at 2047", Kind::IntraB14, "000001 000000 011111111111 10", 0, 28560, 1, 26, {{1, 2047}}},
        {"large values add in 32 bits, the DC held at 2047 too",
         Kind::IntraB14,
         "000001 000000 011111111111 000001 000011 011111111111 000001 000000 011111111111 10",
         4000,
         32,
         1,
         74,
         {{1, 2047}, {2, 2047}, {3, 2047}, {63, 1}}},
        {"a DC past 2047 is held there", Kind::IntraB14, "10", 5000, 16, 1, 2, {}},
        {"even sum: an odd F''[7][7] loses its lowest bit",
         Kind::NonIntra,
         "10 000001 111110 000000000001 10",
         0,
         32,
         1,
         28,
         {{0, 3}, {63, 2}}},
        {"even sum: an even F''[7][7] gains it",
         Kind::IntraB14,
         "000001 111110 000000000010 10",
         0,
         16,
         1,
         26,
         {{63, 3}}},
    };
    // Level 1 is left out because it selects the same kernels as level 0.
    for (int level : {0, 2, 3}) {
        const BlockKernels kernels = blockKernelsForLevel(level);
        for (const EdgeCase& c : cases) {
            SCOPED_TRACE(c.name);
            BitWriter w;
            w.put(c.bits);
            std::array<uint16_t, 64> quant;
            quant.fill(c.weight);
            const bool intra = c.kind != Kind::NonIntra;
            const auto expected = expectedBlock(intra, c.dc, c.coefficients);
            // The reference and the level's kernel must each meet the hand-made expectation, not
            // merely agree with each other.
            for (CoefficientKernel k : {referenceOf(c.kind), entryOf(kernels, c.kind)}) {
                const Outcome o = run(k, w.bytes(), 0, c.dc, quant.data(), scanOrders[0]);
                EXPECT_EQ(o.result, c.result);
                EXPECT_EQ(int(o.readPosition), c.consumed);
                // Reading and consuming must stay in step: every consumed bit leaves the queue, on
                // failure as well.
                EXPECT_EQ(o.bitsAvailable, uint32_t(w.bytes().size() * 8 - c.consumed));
                // Blocks are compared only on success; on an error, as in the twelve-zeros case,
                // only the result and the bits read are fixed.
                if (c.result) {
                    EXPECT_EQ(o.block, expected);
                }
            }
        }
    }
}

// Every code of every table, with either sign, as a block's first code and
// as a later one, at every bit offset (so every way a code can straddle a
// reload of the bits ahead), then a second code: each kernel as the
// reference.
TEST_F(CoefficientKernelTest, EveryCodeAtEveryOffsetMatchesTheReference) {
    CoefficientEncoder enc;
    std::array<uint16_t, 64> quant;
    // Weights that differ by position (16, 21, 26, ...) make a coefficient stored at the wrong
    // position give a different product, not just a different row.
    for (int k = 0; k < 64; ++k) quant[k] = uint16_t(16 + 5 * k);
    for (int cpuLevel = 0; cpuLevel <= 3; ++cpuLevel) {
        const BlockKernels kernels = blockKernelsForLevel(cpuLevel);
        for (Kind kind : {Kind::IntraB14, Kind::IntraB15, Kind::NonIntra}) {
            const CodeTable later = kind == Kind::IntraB15 ? CodeTable::B15Next : CodeTable::B14Next;
            const CodeTable first = kind == Kind::NonIntra ? CodeTable::B14First : later;
            int blocks = 0;
            for (bool asFirst : {true, false}) {
                const CodeTable table = asFirst ? first : later;
                for (const auto& [codeRun, codeLevel] : enc.pairs(table)) {
                    for (int sign : {1, -1}) {
                        for (uint32_t offset = 0; offset < 8; ++offset) {
                            BitWriter w;
                            // Filler ahead of the block moves the codes across
                            // the ahead word's reload points.
                            for (uint32_t b = 0; b < offset + 8 * (blocks % 5); ++b) w.put(b & 1, 1);
                            const uint32_t start = uint32_t(w.size());
                            // A later-table code needs a code before it; run 0 level 2 from the
                            // first table supplies it.
                            if (!asFirst) enc.coefficient(w, first, 0, 2);
                            enc.coefficient(w, table, codeRun, sign * codeLevel);
                            // A second code and end_of_block follow, so each kernel must resume
                            // cleanly after the code under test.
                            enc.coefficient(w, later, 1, -1);
                            enc.endOfBlock(w, later);
                            w.put(0xA5A5A5A5u, 32);
                            const auto bytes = w.bytes();
                            const Outcome expected =
                                run(referenceOf(kind), bytes, start, 77, quant.data(), scanOrders[blocks % 2]);
                            const Outcome actual =
                                run(entryOf(kernels, kind), bytes, start, 77, quant.data(), scanOrders[blocks % 2]);
                            ASSERT_EQ(expected, actual)
                                << "cpu level " << cpuLevel << " kind " << int(kind) << " run " << codeRun << " level "
                                << sign * codeLevel << " offset " << offset << (asFirst ? " first" : " later");
                            EXPECT_EQ(expected.result, 1);
                            ++blocks;
                        }
                    }
                }
            }
            // More than 1500 blocks per kind and level shows that the code tables yielded pairs to
            // test.
            EXPECT_GT(blocks, 1500);
        }
    }
}

// A lone end_of_block leaves only the DC, and the quantiser row is never used, so an all-zero row
// is enough. For example, 4095 is held at 2047, and -5 stays -5.
TEST_F(CoefficientKernelTest, FlatDcRowIsTheDcTimesTheTable) {
    const std::array<uint16_t, 64> quant{};
    for (int dc : {0, 1, 255, 1024, 2047, 4095, -5}) {
        BitWriter w;
        w.put("10");
        const int held = std::clamp(dc, -2048, 2047);
        for (int level : {0, 3}) {
            const Outcome e = run(blockKernelsForLevel(level).intraB14, w.bytes(), 0, dc, quant.data(), scanOrders[0]);
            for (int k = 0; k < 8; ++k) EXPECT_EQ(e.block[k], held * 16384) << dc;
            for (int k = 8; k < 56; ++k) EXPECT_EQ(e.block[k], 0);
            // An even DC is an even sum: mismatch control sets F''[7][7] to 1.
            for (int k = 56; k < 64; ++k) EXPECT_EQ(e.block[k], held % 2 ? 0 : rowIdctTable[63][k - 56]) << dc;
        }
    }
}

// Non-intra codes with run 0 fill indices 0..63 with the 64 codes. The extra 65th code would land
// on index 64, and every kernel must report failure instead of decoding it.
TEST_F(CoefficientKernelTest, SixtyFourCoefficientsThenEndOfBlock) {
    CoefficientEncoder enc;
    std::array<uint16_t, 64> quant;
    quant.fill(2);
    for (bool extra : {false, true}) {
        BitWriter w;
        enc.coefficient(w, CodeTable::B14First, 0, 1);
        for (int i = 1; i < 64 + int(extra); ++i) enc.coefficient(w, CodeTable::B14Next, 0, 1);
        enc.endOfBlock(w, CodeTable::B14Next);
        for (CoefficientKernel k :
             {decodeNonIntraReference, decodeNonIntraMmx, decodeNonIntraMmxExt, decodeNonIntraSse2})
            EXPECT_EQ(run(k, w.bytes(), 0, 0, quant.data(), scanOrders[1]).result, extra ? 0 : 1);
    }
}

// Predicted pictures add one coded block onto another through a whole GOP,
// so a non-intra block must come out with no mean error: a bias of a tenth
// of a level made chroma drift to 38.6 dB over eleven P pictures. The
// kernel's rows and the column pass against the inverse DCT in double
// precision of the same F'' values.
TEST_F(CoefficientKernelTest, NonIntraBlocksCarryNoMeanError) {
    constexpr double kPi = 3.14159265358979323846;
    // Orthonormal DCT basis: the u = 0 term is scaled by sqrt(0.5) and all terms by 1/2.
    auto basis = [&](int n, int u) { return (u ? 1.0 : std::sqrt(0.5)) * std::cos((2 * n + 1) * u * kPi / 16) / 2; };
    std::mt19937 random(7);
    std::array<uint16_t, 64> quant;
    double sum = 0, square = 0;
    long samples = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        // Weights 2..61, varied per trial and per position.
        for (auto& q : quant) q = uint16_t(2 + random() % 60);
        // Escaped coefficients at zigzag indices 0, 1, 5 and 12.
        BitWriter w;
        const int indices[] = {0, 1, 5, 12};
        int f[64] = {};
        int previous = -1, total = 0;
        for (const int index : indices) {
            const int level = int(random() % 81) - 40;
            w.put("000001");
            // Run is the gap since the previous index; the first one is 0 - (-1) - 1 = 0.
            w.put(uint32_t(index - previous - 1), 6);
            w.put(uint32_t(level) & 4095u, 12);
            previous = index;
            const int p = scanOrders[0][index];
            const int magnitude = level ? 2 * std::abs(level) + 1 : 0;
            // The non-intra F'' model: (2|l| + 1) * w >> 5, truncated toward zero, then held at
            // 2047 or -2048. For example, level -3 at weight 40 gives 7 * 40 = 280, 280 >> 5 = 8,
            // so -8.
            f[p] = std::min((magnitude * quant[p]) >> 5, level < 0 ? 2048 : 2047) * (level < 0 ? -1 : 1);
            total += f[p];
        }
        // Mismatch control: when the F'' values sum to an even number, F''[7][7] gets its lowest
        // bit flipped.
        if (!(total & 1)) f[63] ^= 1;
        w.put("10");
        for (CoefficientKernel k : {decodeNonIntraReference, decodeNonIntraMmx, decodeNonIntraSse2}) {
            const Outcome o = run(k, w.bytes(), 0, 0, quant.data(), scanOrders[0]);
            ASSERT_EQ(o.result, 1);
            int16_t residual[64];
            // The reference inverse transform takes the kernel's row sums to the 16-bit residual
            // compared below.
            idctResidualReference(o.block.data(), residual);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    double exact = 0;
                    for (int v = 0; v < 8; ++v)
                        for (int u = 0; u < 8; ++u) exact += f[v * 8 + u] * basis(x, u) * basis(y, v);
                    const double e = residual[y * 8 + x] - exact;
                    sum += e;
                    square += e * e;
                    ++samples;
                }
        }
    }
    // The mean error across all samples must be under 0.005 levels, and the mean squared error
    // under 0.1.
    EXPECT_LT(std::abs(sum / samples), 0.005) << "mean error of a residual";
    EXPECT_LT(square / samples, 0.1) << "mean square error, rounding included";
}

// The column pass in double precision: the same butterfly with exact
// multipliers, no saturation and no rounding, on row values as given
// (in the row stage's units, 2^kIdctRowShift to one). Pixel units out.
void columnPassInDouble(const double* x, double out[8]) {
    // Each fixed-point multiplier becomes a real number by dividing its factor by 65536.
    auto f = [](const IdctMultiplier& m) { return m.factor / 65536.0; };
    const double p = x[1] + x[7] * f(kIdctTan1), m = x[1] * f(kIdctTan1) - x[7];
    // The Less1 multipliers are used as x + x * f, i.e. x times (1 + f).
    const double q = x[3] + x[5] + x[5] * f(kIdctTan3Less1), n = x[3] + x[3] * f(kIdctTan3Less1) - x[5];
    const double b0 = (p + q) * (1 + f(kIdctSqrt2Less1)), b3 = (m - n) * (1 + f(kIdctSqrt2Less1));
    const double b1 = (p - q) + (m + n), b2 = (p - q) - (m + n);
    const double r1 = x[2] + x[6] * f(kIdctTan2), r2 = x[2] * f(kIdctTan2) - x[6];
    const double e1 = x[0] + x[4], e2 = x[0] - x[4];
    const double a0 = e1 + r1, a3 = e1 - r1, a1 = e2 + r2, a2 = e2 - r2;
    const double o[8] = {a0 + b0, a1 + b1, a2 + b2, a3 + b3, a3 - b3, a2 - b2, a1 - b1, a0 - b0};
    // Divides by 2^kIdctOutputShift, with no rounding, to reach pixel units.
    for (int j = 0; j < 8; ++j) out[j] = o[j] / double(1 << kIdctOutputShift);
}

// A bisection of the residual road of predicted pictures: each stage held
// against a double-precision model on blocks like a P picture's (a few small
// levels at low frequencies, default and random matrices, every quantiser
// scale), as the mean error it adds to a sample, in levels. A P picture adds
// its residual onto the last one's, so any bias compounds through a GOP: the
// stages are the standard's dequantisation with its rounding toward zero
// (against exact products), its mismatch control, the kernels' dequantised
// rows (against the rows formed from the standard's F''), the rounding of
// each row value to 16 bits, the column pass's roundings and the
// fixed-point transform itself.
TEST_F(CoefficientKernelTest, ResidualStagesEachCarryNoBias) {
    constexpr double kPi = 3.14159265358979323846;
    auto basis = [&](int n, int u) { return (u ? 1.0 : std::sqrt(0.5)) * std::cos((2 * n + 1) * u * kPi / 16) / 2; };
    auto idctInDouble = [&](const double* f, double* out) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                double sum = 0;
                for (int v = 0; v < 8; ++v)
                    for (int u = 0; u < 8; ++u) sum += f[v * 8 + u] * basis(x, u) * basis(y, v);
                out[y * 8 + x] = sum;
            }
    };
    struct Stage {
        const char* what;
        double sum = 0;
    } stages[] = {{"dequantisation's rounding toward zero"},
                  {"mismatch control"},
                  {"row value rounding"},
                  {"column pass rounding"},
                  {"fixed-point transform"},
                  {"whole road"}};
    std::mt19937 random(11);
    std::array<uint16_t, 64> quant;
    long samples = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        // Even quantiser scales 2..62.
        const int scale = 2 * (1 + int(random() % 31));
        // Odd trials use a flat weight of 16 times the scale; even trials use random weights 8..64
        // times the scale.
        for (auto& q : quant) q = uint16_t((trial % 2 ? 16 : 8 + int(random() % 57)) * scale);
        BitWriter w;
        int exact[64] = {}, level[64] = {};
        int previous = -1;
        const int count = 1 + int(random() % 8);
        for (int c = 0; c < count; ++c) {
            // Indices rise by 1-4 per coefficient and stop past 20, keeping to low frequencies.
            const int index = previous + 1 + int(random() % 4);
            if (index > 20) break;
            int magnitude = 1 + int(random() % 3);
            // One coefficient in eight gets a magnitude up to 14 instead of 1-3.
            if (random() % 8 == 0) magnitude += int(random() % 12);
            const int l = random() % 2 ? -magnitude : magnitude;
            CoefficientEncoder::escape(w, index - previous - 1, l);
            level[scanOrders[0][index]] = l;
            previous = index;
        }
        w.put("10");
        // The standard's F'': truncated toward zero, then the mismatch bit.
        double dequantised[64], truncated[64], standard[64];
        int total = 0;
        for (int p = 0; p < 64; ++p) {
            const int l = level[p], m = l ? 2 * std::abs(l) + 1 : 0;
            // Both held to the coefficient range, which is not a rounding.
            const int limit = l < 0 ? 2048 : 2047;
            // Exact real products, held at the same limits, form the model with no rounding at
            // all.
            dequantised[p] = (l < 0 ? -1 : 1) * std::min(m * double(quant[p]) / 32, double(limit));
            // The shift acts on a non-negative product with the sign applied after, so rounding is
            // toward zero for either sign.
            exact[p] = (l < 0 ? -1 : 1) * std::min((m * quant[p]) >> 5, limit);
            truncated[p] = exact[p];
            total += exact[p];
        }
        if (!(total & 1)) exact[63] ^= 1;
        for (int p = 0; p < 64; ++p) standard[p] = exact[p];

        const Outcome o = run(decodeNonIntraReference, w.bytes(), 0, 0, quant.data(), scanOrders[0]);
        ASSERT_EQ(o.result, 1);
        // The kernel's rows are the rows of the standard's F'', to the bit.
        for (int v = 0; v < 8; ++v)
            for (int k = 0; k < 8; ++k) {
                int32_t row = 0;
                for (int u = 0; u < 8; ++u) row += exact[v * 8 + u] * rowIdctTable[v * 8 + u][k];
                ASSERT_EQ(o.block[v * 8 + k], row) << "trial " << trial;
            }
        // The three SIMD kernels must equal the reference here too.
        for (CoefficientKernel k : {decodeNonIntraMmx, decodeNonIntraMmxExt, decodeNonIntraSse2})
            ASSERT_EQ(run(k, w.bytes(), 0, 0, quant.data(), scanOrders[0]), o) << "trial " << trial;

        double modelDequantised[64], modelTruncated[64], modelStandard[64];
        idctInDouble(dequantised, modelDequantised);
        idctInDouble(truncated, modelTruncated);
        idctInDouble(standard, modelStandard);
        int16_t residual[64];
        idctResidualReference(o.block.data(), residual);
        for (int k = 0; k < 8; ++k) {
            double exactRows[8], roundedRows[8], fromExact[8], fromRounded[8];
            for (int v = 0; v < 8; ++v) {
                const int32_t sum = o.block[v * 8 + k];
                exactRows[v] = sum / double(1 << kIdctRowShift);
                // Row values as the reference rounds them before the column pass: add
                // kIdctRowRounding, then shift.
                roundedRows[v] = double((sum + kIdctRowRounding) >> kIdctRowShift);
            }
            columnPassInDouble(exactRows, fromExact);
            columnPassInDouble(roundedRows, fromRounded);
            for (int j = 0; j < 8; ++j) {
                const int at = j * 8 + k;
                // Each stage is the difference between two neighbouring models, so the first five
                // sums split the road; the last measures the whole difference from the standard's
                // F''.
                stages[0].sum += modelTruncated[at] - modelDequantised[at];
                stages[1].sum += modelStandard[at] - modelTruncated[at];
                stages[2].sum += fromRounded[j] - fromExact[j];
                stages[3].sum += residual[at] - fromRounded[j];
                stages[4].sum += fromExact[j] - modelStandard[at];
                stages[5].sum += residual[at] - modelStandard[at];
                ++samples;
            }
        }
    }
    for (const Stage& stage : stages) {
        const double mean = stage.sum / double(samples);
        std::printf("%-40s mean error %+.5f\n", stage.what, mean);
        // Every stage, and the whole road, must stay under 0.005 levels of mean error.
        EXPECT_LT(std::abs(mean), 0.005) << stage.what;
    }
}

// Each scan order must visit every raster position exactly once, start at the DC and end at raster
// 63.
TEST(CoefficientTables, ScanOrdersArePermutationsStartingAtDc) {
    for (const auto& scan : scanOrders) {
        std::array<int, 64> seen{};
        for (int i = 0; i < 64; ++i) ++seen[scan[i]];
        for (int n : seen) EXPECT_EQ(n, 1);
        EXPECT_EQ(scan[0], 0);
        EXPECT_EQ(scan[63], 63);
    }
    EXPECT_EQ(scanOrders[0][2], 8);  // zigzag goes down after the first step right
    EXPECT_EQ(scanOrders[1][1], 8);  // alternate goes down the first column
    EXPECT_EQ(scanOrders[1][3], 24);
}

// For the five rows checked, rowIdctPairs holds each table value in its even slots and zero in the
// odd ones.
TEST(CoefficientTables, RowTableIsTheScaledCosines) {
    // Rows as the transform needs them, within the rounding the kernels allow.
    const int16_t telling[][8] = {
        {16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384},
        {22725, 19266, 12873, 4520, -4520, -12873, -19266, -22725},
        {16069, 16069, 16069, 16069, 16069, 16069, 16069, 16069},
        {21407, 21407, 21407, 21407, 21407, 21407, 21407, 21407},
        {4433, -12625, 18895, -22289, 22289, -18895, 12625, -4433},
    };
    const int rows[] = {0, 1, 8, 16, 63};
    for (int n = 0; n < 5; ++n)
        for (int k = 0; k < 8; ++k) {
            EXPECT_NEAR(rowIdctTable[rows[n]][k], telling[n][k], 1) << rows[n];
            EXPECT_EQ(rowIdctPairs[rows[n]][2 * k], rowIdctTable[rows[n]][k]);
            EXPECT_EQ(rowIdctPairs[rows[n]][2 * k + 1], 0);
        }
}

}  // namespace
}  // namespace mpeg2
