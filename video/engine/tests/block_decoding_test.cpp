// Block layer of one macroblock: destinations in frame and field pictures,
// coded_block_pattern, intra DC prediction, prediction copies and the error
// rules, at every CPU level. Every test compares whole planes, so a byte
// written outside the macroblock's rows fails it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "video/engine/bitstream_ring.h"
#include "video/engine/block_decoding.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/prediction_buffer.h"
#include "video/engine/test_hooks.h"
#include "video/engine/tests/block_test_support.h"

namespace mpeg2 {
namespace {

using testing::BitWriter;
using testing::loadRing;

constexpr int kWidth = 48;   // three macroblocks
constexpr int kHeight = 64;  // four macroblock rows
constexpr uint8_t kUntouched = 0xEE;

// DC-only intra block codes: size 0 and end_of_block.
constexpr const char* kLumaDcOnly = "100 10";
constexpr const char* kChromaDcOnly = "00 10";

class BlockDecodingTest : public ::testing::TestWithParam<int> {
protected:
    std::vector<uint8_t> planes[3];
    std::vector<uint8_t> expected[3];
    uint16_t intraRow[64];
    uint16_t nonIntraRow[64];

    void SetUp() override {
        resetEngineForTesting();
        forceCpuLevelForTesting(GetParam());
        selectBlockKernels();
        frameGeometry.codedWidth = kWidth;
        frameGeometry.codedHeight = kHeight;
        frameGeometry.mbWidth = kWidth / 16;
        frameGeometry.mbHeight = kHeight / 16;
        planes[0].assign(kWidth * kHeight, kUntouched);
        planes[1].assign(kWidth * kHeight / 4, kUntouched);
        planes[2].assign(kWidth * kHeight / 4, kUntouched);
        for (int i = 0; i < 3; ++i) expected[i] = planes[i];
        setStructure(kFramePicture);
        for (auto& w : intraRow) w = 16;
        for (auto& w : nonIntraRow) w = 0;  // coded non-intra blocks add nothing unless a test says so
        intraQuantRow = intraRow;
        nonIntraQuantRow = nonIntraRow;
        pictureState.intraDcPrecision = 0;
        for (int& p : macroblockState.dcDctPred) p = 128;
        macroblockState.dctType = 0;
        for (int i = 0; i < 384; ++i) reinterpret_cast<uint8_t*>(&predictionBuffer)[i] = uint8_t(i * 7 + 3);
    }
    void TearDown() override {
        clearPackedState();
        resetEngineForTesting();
    }

    // Field pictures start every plane one row down for the bottom field.
    void setStructure(int structure) {
        pictureState.pictureStructure = structure;
        const int down = structure == kBottomField ? 1 : 0;
        decoderState.currentPlanes[0] = planes[0].data() + down * kWidth;
        decoderState.currentPlanes[1] = planes[1].data() + down * kWidth / 2;
        decoderState.currentPlanes[2] = planes[2].data() + down * kWidth / 2;
    }

    void load(const BitWriter& w) { loadRing(w.bytes(), uint32_t(w.size())); }

    void expectPlanes() {
        EXPECT_EQ(planes[0], expected[0]) << "luma";
        EXPECT_EQ(planes[1], expected[1]) << "Cb";
        EXPECT_EQ(planes[2], expected[2]) << "Cr";
    }

    // Fills expected luma frame rows `rows` (count) x 8 at (x, frameRow) with f(j, k).
    void paint(int plane, int x, int frameRow, int rowStep, int rows, int cols,
               const std::function<uint8_t(int, int)>& f) {
        const int pitch = plane == 0 ? kWidth : kWidth / 2;
        for (int j = 0; j < rows; ++j)
            for (int k = 0; k < cols; ++k) expected[plane][(frameRow + j * rowStep) * pitch + x + k] = f(j, k);
    }
    // The prediction buffer laid out as a frame macroblock at (x, y).
    void paintPrediction(int x, int y) {
        paint(0, x, y, 1, 16, 16, [](int j, int k) {
            return k < 8 ? predictionBuffer.lumaLeft[j][k] : predictionBuffer.lumaRight[j][k - 8];
        });
        paint(1, x / 2, y / 2, 1, 8, 8, [](int j, int k) { return predictionBuffer.cb[j][k]; });
        paint(2, x / 2, y / 2, 1, 8, 8, [](int j, int k) { return predictionBuffer.cr[j][k]; });
    }
};

TEST_P(BlockDecodingTest, IntraDcOnlyMacroblock) {
    macroblockState.macroblockType = kMbIntra;
    BitWriter w;
    for (int b = 0; b < 4; ++b) w.put(kLumaDcOnly);
    w.put(kChromaDcOnly);
    w.put(kChromaDcOnly);
    load(w);
    EXPECT_EQ(decodeMacroblockBlocks(16, 16), 1);
    EXPECT_EQ(DecoderErrorCode, 0);
    EXPECT_EQ(bitstreamRing.readPosition, 28u);
    // dc 1024: (2 * 1024 + 8) >> 4 = 128 everywhere.
    paint(0, 16, 16, 1, 16, 16, [](int, int) { return 128; });
    paint(1, 8, 8, 1, 8, 8, [](int, int) { return 128; });
    paint(2, 8, 8, 1, 8, 8, [](int, int) { return 128; });
    expectPlanes();
    for (int p : macroblockState.dcDctPred) EXPECT_EQ(p, 128);  // intra macroblocks carry them on
}

TEST_P(BlockDecodingTest, LumaBlocksChainTheirDcInBlockOrder) {
    struct Case {
        int precision;
        const char* luma[4];  // dct_dc_size code and differential of each block
        int predictors[4];
    } cases[] = {
        // size 1: bit 1 is +1, bit 0 is -1; size 0 leaves the predictor.
        {0, {"00 1", "00 1", "00 0", "100"}, {129, 130, 129, 129}},
        // (An even DC sets F''[7][7] by mismatch control, which moves samples
        // by up to a quarter: these DC values are odd or whole samples.)
        {3, {"110 1000", "100", "01 00", "101 110"}, {1032, 1032, 1029, 1035}},
    };
    for (const Case& c : cases) {
        SetUp();
        pictureState.intraDcPrecision = c.precision;
        for (int& p : macroblockState.dcDctPred) p = 128 << c.precision;
        macroblockState.macroblockType = kMbIntra;
        BitWriter w;
        for (const char* code : c.luma) {
            w.put(code);
            w.put("10");
        }
        w.put("01 1 10");  // Cb +1
        w.put("01 0 10");  // Cr -1
        load(w);
        ASSERT_EQ(decodeMacroblockBlocks(0, 0), 1);
        EXPECT_EQ(macroblockState.dcDctPred[0], c.predictors[3]);
        EXPECT_EQ(macroblockState.dcDctPred[1], (128 << c.precision) + 1);
        EXPECT_EQ(macroblockState.dcDctPred[2], (128 << c.precision) - 1);
        for (int b = 0; b < 4; ++b) {
            const int dc = c.predictors[b] << (3 - c.precision);
            const uint8_t sample = uint8_t((2 * dc + 8) >> 4);
            paint(0, (b & 1) * 8, (b >> 1) * 8, 1, 8, 8, [=](int, int) { return sample; });
        }
        const int unit = 8 >> c.precision;
        const uint8_t cb = uint8_t((2 * ((128 << c.precision) + 1) * unit + 8) >> 4);
        const uint8_t cr = uint8_t((2 * ((128 << c.precision) - 1) * unit + 8) >> 4);
        paint(1, 0, 0, 1, 8, 8, [=](int, int) { return cb; });
        paint(2, 0, 0, 1, 8, 8, [=](int, int) { return cr; });
        expectPlanes();
    }
}

TEST_P(BlockDecodingTest, FieldDctInAFramePicture) {
    // Four different DCs show where each luma block lands: blocks 0 and 1 on
    // the even lines, 2 and 3 on the odd lines of the macroblock.
    macroblockState.macroblockType = kMbIntra;
    macroblockState.dctType = 1;
    BitWriter w;
    w.put("01 10 10");  // +2: 130
    w.put("01 10 10");  // 132
    w.put("01 01 10");  // -2: 130
    w.put("01 01 10");  // 128
    w.put(kChromaDcOnly);
    w.put(kChromaDcOnly);
    load(w);
    ASSERT_EQ(decodeMacroblockBlocks(32, 16), 1);
    paint(0, 32, 16, 2, 8, 8, [](int, int) { return 130; });
    paint(0, 40, 16, 2, 8, 8, [](int, int) { return 132; });
    paint(0, 32, 17, 2, 8, 8, [](int, int) { return 130; });
    paint(0, 40, 17, 2, 8, 8, [](int, int) { return 128; });
    paint(1, 16, 8, 1, 8, 8, [](int, int) { return 128; });
    paint(2, 16, 8, 1, 8, 8, [](int, int) { return 128; });
    expectPlanes();
}

TEST_P(BlockDecodingTest, NonIntraBlocksAddToTheirPrediction) {
    // Only block 2 coded (pattern 8, code 1100), with a flat +10 residual:
    // 1s is run 0 level 1, value 3, and weight 854 makes the row 160.
    for (int w = 0; w < 64; ++w) nonIntraRow[w] = 854;
    for (int dct : {0, 1}) {
        SetUp();
        for (int w = 0; w < 64; ++w) nonIntraRow[w] = 854;
        macroblockState.macroblockType = kMbPattern | kMbMotionForward;
        macroblockState.dctType = dct;
        BitWriter w;
        w.put("1100 10 10");
        load(w);
        ASSERT_EQ(decodeMacroblockBlocks(16, 32), 1);
        EXPECT_EQ(bitstreamRing.readPosition, 8u);
        paintPrediction(16, 32);
        // Frame DCT: block 2 is luma rows 8..15; field DCT: the odd rows.
        for (int j = 0; j < 8; ++j) {
            const int row = dct ? 2 * j + 1 : 8 + j;
            for (int k = 0; k < 8; ++k)
                expected[0][(32 + row) * kWidth + 16 + k] =
                    uint8_t(std::min(255, predictionBuffer.lumaLeft[row][k] + 10));
        }
        expectPlanes();
        for (int p : macroblockState.dcDctPred) EXPECT_EQ(p, 128);
    }
}

TEST_P(BlockDecodingTest, UncodedFieldDctBlockTakesTheOddPredictionRows) {
    // Pattern 4 (block 3 only, code 1101) under field DCT: block 2 is copied
    // from lumaLeft rows 1, 3, ..., 15 onto the odd lines, which is the
    // prediction laid out as it stands.
    macroblockState.macroblockType = kMbPattern;
    macroblockState.dctType = 1;
    BitWriter w;
    w.put("1101 10 10");
    load(w);
    ASSERT_EQ(decodeMacroblockBlocks(0, 0), 1);
    paintPrediction(0, 0);
    expectPlanes();
}

TEST_P(BlockDecodingTest, PatternZeroCopiesThePredictionAndResetsTheDc) {
    pictureState.intraDcPrecision = 2;
    for (int& p : macroblockState.dcDctPred) p = 77;
    macroblockState.macroblockType = kMbPattern | kMbMotionBackward;
    BitWriter w;
    w.put("000000001");
    load(w);
    ASSERT_EQ(decodeMacroblockBlocks(32, 48), 1);
    EXPECT_EQ(bitstreamRing.readPosition, 9u);
    paintPrediction(32, 48);
    expectPlanes();
    for (int p : macroblockState.dcDctPred) EXPECT_EQ(p, 512);
}

TEST_P(BlockDecodingTest, MotionOnlyMacroblockCopiesAndResetsTheDc) {
    // The reset value is 128 << intra_dc_precision.
    const int resets[] = {128, 256, 512, 1024};
    for (int precision = 0; precision < 4; ++precision) {
        SetUp();
        pictureState.intraDcPrecision = precision;
        for (int& p : macroblockState.dcDctPred) p = 5;
        macroblockState.macroblockType = kMbMotionForward;
        load(BitWriter());
        ASSERT_EQ(decodeMacroblockBlocks(16, 0), 1);
        EXPECT_EQ(bitstreamRing.readPosition, 0u);
        paintPrediction(16, 0);
        expectPlanes();
        for (int p : macroblockState.dcDctPred) EXPECT_EQ(p, resets[precision]);
    }
}

TEST_P(BlockDecodingTest, BottomFieldWritesAlternateFrameRows) {
    setStructure(kBottomField);
    macroblockState.macroblockType = kMbIntra;
    BitWriter w;
    for (int b = 0; b < 4; ++b) w.put(kLumaDcOnly);
    w.put(kChromaDcOnly);
    w.put(kChromaDcOnly);
    load(w);
    // Field macroblock row 1 (y = 16) is frame luma rows 33, 35, ..., 63
    // and chroma rows 17, 19, ..., 31.
    ASSERT_EQ(decodeMacroblockBlocks(16, 16), 1);
    paint(0, 16, 33, 2, 16, 16, [](int, int) { return 128; });
    paint(1, 8, 17, 2, 8, 8, [](int, int) { return 128; });
    paint(2, 8, 17, 2, 8, 8, [](int, int) { return 128; });
    expectPlanes();

    // The prediction copy uses the same rows.
    SetUp();
    setStructure(kBottomField);
    copyPrediction(0, 0);
    paint(0, 0, 1, 2, 16, 16,
          [](int j, int k) { return k < 8 ? predictionBuffer.lumaLeft[j][k] : predictionBuffer.lumaRight[j][k - 8]; });
    paint(1, 0, 1, 2, 8, 8, [](int j, int k) { return predictionBuffer.cb[j][k]; });
    paint(2, 0, 1, 2, 8, 8, [](int j, int k) { return predictionBuffer.cr[j][k]; });
    expectPlanes();
}

TEST_P(BlockDecodingTest, TopFieldCopyIgnoresTheDctType) {
    setStructure(kTopField);
    macroblockState.dctType = 1;
    copyPrediction(32, 16);
    paint(0, 32, 32, 2, 16, 16,
          [](int j, int k) { return k < 8 ? predictionBuffer.lumaLeft[j][k] : predictionBuffer.lumaRight[j][k - 8]; });
    paint(1, 16, 16, 2, 8, 8, [](int j, int k) { return predictionBuffer.cb[j][k]; });
    paint(2, 16, 16, 2, 8, 8, [](int j, int k) { return predictionBuffer.cr[j][k]; });
    expectPlanes();
}

TEST_P(BlockDecodingTest, Failures) {
    struct Case {
        const char* name;
        int type;
        int presetError;
        const char* bits;
        uint32_t bitsAvailable;  // 0: as written
        int error;
        bool firstBlockWritten;  // non-intra block 0 = prediction + 10
    } cases[] = {
        {"nine zero bits for the pattern", kMbPattern, 0, "000000000 1111", 0, kErrorInvalidCodedBlockPattern, false},
        {"motion type already invalid", kMbPattern, kErrorInvalidMotionType, "1010 10 10", 0, kErrorInvalidMotionType,
         false},
        {"intra code with twelve zeros", kMbIntra, 0, "100 000000000000 1", 0, kErrorInvalidCoefficient, false},
        {"intra run past coefficient 63", kMbIntra, 0, "100 000001 111111 000000000001 10", 0, kErrorInvalidCoefficient,
         false},
        // A failing non-intra block still adds what it had; the code stays 0.
        {"non-intra run past coefficient 63", kMbPattern, 0, "1010 10 000001 111111 000000000001 10", 0, 0, true},
        {"block read past the data", kMbIntra, 0, "100 10 100 10", 3, kErrorRingUnderrun, false},
        // A failing block that also ran past the data reports the under-run.
        {"failing block past the data", kMbIntra, 0, "100 000000000000 1", 2, kErrorRingUnderrun, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int w = 0; w < 64; ++w) nonIntraRow[w] = 854;
        macroblockState.macroblockType = c.type;
        DecoderErrorCode = c.presetError;
        BitWriter w;
        w.put(c.bits);
        loadRing(w.bytes(), c.bitsAvailable ? c.bitsAvailable : uint32_t(w.size()));
        EXPECT_EQ(decodeMacroblockBlocks(16, 16), 0);
        EXPECT_EQ(DecoderErrorCode, c.error);
        if (c.firstBlockWritten)
            paint(0, 16, 16, 1, 8, 8,
                  [](int j, int k) { return uint8_t(std::min(255, predictionBuffer.lumaLeft[j][k] + 10)); });
        if (c.error == kErrorRingUnderrun) {
            EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);  // the ring was emptied
            EXPECT_EQ(bitstreamRing.readPosition, 0u);
            if (std::string(c.name) == "block read past the data")
                paint(0, 16, 16, 1, 8, 8, [](int, int) { return 128; });  // the block itself was written
        }
        expectPlanes();
    }
}

TEST_P(BlockDecodingTest, ReadPositionWrapsAfterABlock) {
    // A macroblock that starts just before the ring end runs on into the
    // overrun area's mirror, and the position is wrapped after the block.
    macroblockState.macroblockType = kMbIntra;
    BitWriter w;
    for (int b = 0; b < 4; ++b) w.put(kLumaDcOnly);
    w.put(kChromaDcOnly);
    w.put(kChromaDcOnly);
    const std::vector<uint8_t> bytes = w.bytes();
    std::memset(bitstreamRing.ring, 0, 16);
    bitstreamRing.ring[kRingBytes - 1] = bytes[0];
    std::memcpy(bitstreamRing.ring + kRingBytes, bytes.data() + 1, bytes.size() - 1);  // the mirror
    std::memcpy(bitstreamRing.ring, bytes.data() + 1, bytes.size() - 1);
    bitstreamRing.readPosition = kRingBits - 8;
    bitstreamRing.bitsAvailable = 1000;
    ASSERT_EQ(decodeMacroblockBlocks(0, 0), 1);
    EXPECT_EQ(bitstreamRing.readPosition, 20u);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 1000u - 28u);
}

INSTANTIATE_TEST_SUITE_P(CpuLevels, BlockDecodingTest, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace mpeg2
