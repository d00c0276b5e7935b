// Slice and macroblock layer on hand-made slices: addresses, increments and
// escapes, skipped macroblocks, predictor resets, the error rules.
#include <cstring>

#include "spine_test_support.h"
#include "video/engine/frame_stores.h"
#include "video/engine/slice_decoding.h"
#include "video/engine/video_decoder.h"

namespace {

using namespace mpeg2;
using spine_test::append;
using spine_test::BitWriter;

// Codes used below (f_code 1, so no residual bits).
constexpr const char* kZeroVector = "1 1";                // motion_code 0, 0
constexpr const char* kVector6m4 = "0000100 0 000011 1";  // +6, -4
constexpr const char* kVectorP1P1 = "01 0 01 0";          // +1, +1
constexpr const char* kPNotCoded = "001";                 // forward motion, no pattern
constexpr const char* kPIntra = "0001 1";
// Six intra blocks holding only a DC of size 0 and end_of_block (B.14).
constexpr const char* kEmptyIntraBlocks = "100 10 100 10 100 10 100 10 00 10 00 10";

class SliceLayerTest : public spine_test::EngineTest {
protected:
    void SetUp() override {
        spine_test::EngineTest::SetUp();
        openStream(720, 480, 1);
    }

    static void openStream(uint32_t width, uint32_t height, uint32_t progressive) {
        resetEngineForTesting();
        BitWriter w;
        spine_test::writeSequenceHeader(w, {.width = width, .height = height});
        spine_test::writeSequenceExtension(w, {.progressive = progressive});
        w.startCode(0x1B8).bits(0, 27).startCode(0x100).bytes({0, 0, 0, 0});
        append(w.data());
        SequenceInfo info;
        ASSERT_EQ(openSequence(&info), 1);
        resetBitstream();
    }

    // A P (or B) frame picture about to be decoded, its forward reference
    // filled with a recognisable pattern.
    static void startPicture(int type, int structure = kFramePicture) {
        PictureState& p = pictureState;
        p.pictureCodingType = type;
        p.pictureStructure = structure;
        p.fCode[0][0] = p.fCode[0][1] = p.fCode[1][0] = p.fCode[1][1] = 1;
        p.framePredFrameDct = structure == kFramePicture ? 1 : 0;
        p.concealmentMotionVectors = 0;
        p.intraDcPrecision = 0;
        p.intraVlcFormat = 0;
        p.qScaleType = 0;
        const int w = frameGeometry.codedWidth, h = frameGeometry.codedHeight;
        // Before the rotation the newer reference becomes the older one.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) frameStores.newerReference[0][r * w + c] = pattern(r, c);
        decoderState.secondFieldPending = 0;
        setupPictureBuffers();
    }
    static uint8_t pattern(int r, int c) { return uint8_t(40 + (r * 7 + c * 3) % 150); }

    // Slice start code, quantiser_scale_code 8, no extra information.
    static BitWriter slice(int verticalPosition) {
        BitWriter w;
        w.startCode(0x100 + uint32_t(verticalPosition)).bits(8, 5).bits(0, 1);
        return w;
    }
    static void finish(BitWriter& w) {
        w.startCode(0x100).bytes({0, 0, 0, 0, 0, 0, 0, 0});
        append(w.data());
    }

    // Was the macroblock (column, row) written as a zero-vector copy of the
    // forward reference?
    static bool copiedFromReference(int column, int row) {
        const int w = frameGeometry.codedWidth;
        const uint8_t* y = decoderState.currentPlanes[0];
        for (int r = 0; r < 16; r += 15)
            for (int c = 0; c < 16; c += 15)
                if (y[(row * 16 + r) * w + column * 16 + c] != pattern(row * 16 + r, column * 16 + c)) return false;
        return true;
    }
    static bool untouched(int column, int row) {
        return decoderState.currentPlanes[0][row * 16 * frameGeometry.codedWidth + column * 16] == 16;
    }
};

TEST_F(SliceLayerTest, FirstMacroblockAddressFromStartCodeAndIncrement) {
    // Slice 5, increment 3, 45 macroblocks a row: address 4 * 45 + 2 = 182.
    for (int count : {182, 183}) {
        SCOPED_TRACE(count);
        SetUp();
        startPicture(kPictureP);
        BitWriter w = slice(5);
        w.code("010");
        const size_t afterIncrement = w.bitCount();
        w.code(kPNotCoded).code(kZeroVector);
        const size_t afterMacroblock = w.bitCount();
        finish(w);
        EXPECT_EQ(decodeSlice(count), -1);
        EXPECT_EQ(DecoderErrorCode, 0);
        if (count == 182) {
            EXPECT_EQ(bitstreamRing.readPosition, afterIncrement);
            EXPECT_TRUE(untouched(2, 4));
        } else {
            EXPECT_EQ(bitstreamRing.readPosition, afterMacroblock);
            EXPECT_TRUE(copiedFromReference(2, 4));
            EXPECT_TRUE(untouched(1, 4));
            EXPECT_TRUE(untouched(3, 4));
            EXPECT_EQ(sliceLayerCounters.picturesCompleted, 1u);
        }
    }
}

TEST_F(SliceLayerTest, VerticalPositionExtensionAddressesRow128) {
    // 2,801 lines: slice 1 with extension 1 is row 128; here a picture of
    // 128 rows of one macroblock ends before it.
    sequenceState.verticalSize = 2801;
    frameGeometry.mbWidth = 1;
    pictureState.pictureCodingType = kPictureP;
    BitWriter w;
    w.startCode(0x101).bits(1, 3).bits(8, 5).bits(0, 1).code("1");
    const size_t afterIncrement = w.bitCount();
    w.code(kPNotCoded).code(kZeroVector);
    finish(w);
    EXPECT_EQ(decodeSlice(128), -1);
    EXPECT_EQ(bitstreamRing.readPosition, afterIncrement);
    EXPECT_EQ(DecoderErrorCode, 0);
}

TEST_F(SliceLayerTest, AddressIncrementEscapesAndStuffing) {
    struct Case {
        const char* bits;
        int increment;
        int error;
    } cases[] = {
        {"1", 1, 0},
        {"00000001000 00000001000 1", 67, 0},
        {"00000001111 00000001111 011", 2, 0},
        {"00000001000 00000001111 0000 0011 000", 66, 0},
        {"0000 0100 000", 25, 0},
        {"00000000001", 0, kErrorInvalidAddressIncrement},
        {"00000001001", 0, kErrorInvalidAddressIncrement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        resetBitstream();
        DecoderErrorCode = 0;
        BitWriter w;
        w.code(c.bits).bits(0xFFFFFFFF, 32);
        append(w.data());
        EXPECT_EQ(readAddressIncrement(), c.increment);
        EXPECT_EQ(DecoderErrorCode, c.error);
    }
}

TEST_F(SliceLayerTest, IncrementOfFourSkipsThreeMacroblocks) {
    startPicture(kPictureP);
    BitWriter w = slice(1);
    w.code("1").code(kPNotCoded).code(kZeroVector);
    w.code("0011").code(kPNotCoded).code(kZeroVector);
    finish(w);
    EXPECT_EQ(decodeSlice(45 * 30), 0);
    EXPECT_EQ(sliceLayerCounters.slicesEnded, 1u);
    for (int column = 0; column <= 4; ++column) EXPECT_TRUE(copiedFromReference(column, 0)) << column;
    EXPECT_TRUE(untouched(5, 0));
}

TEST_F(SliceLayerTest, SkippedRunContinuesOnTheNextRow) {
    startPicture(kPictureP);
    BitWriter w = slice(1);
    w.code("00000001000 0000 1010");  // 33 + 11: column 43
    w.code(kPNotCoded).code(kZeroVector);
    w.code("0011").code(kPNotCoded).code(kZeroVector);  // skips 44, (0, 1), (1, 1)
    finish(w);
    EXPECT_EQ(decodeSlice(45 * 30), 0);
    EXPECT_TRUE(untouched(42, 0));
    EXPECT_TRUE(copiedFromReference(43, 0));
    EXPECT_TRUE(copiedFromReference(44, 0));
    EXPECT_TRUE(copiedFromReference(0, 1));
    EXPECT_TRUE(copiedFromReference(1, 1));
    EXPECT_TRUE(copiedFromReference(2, 1));
    EXPECT_TRUE(untouched(3, 1));
}

TEST_F(SliceLayerTest, SkippedPMacroblockUsesZeroVectorAndResetsPredictors) {
    startPicture(kPictureP);
    BitWriter w = slice(2);
    w.code("1").code(kPNotCoded).code(kVector6m4);
    w.code("011");  // one skipped
    w.code(kPNotCoded).code(kVectorP1P1);
    finish(w);
    EXPECT_EQ(decodeSlice(45 + 3), -1);
    EXPECT_TRUE(copiedFromReference(1, 1));  // the skipped one, zero vector
    const MacroblockState& mb = macroblockState;
    EXPECT_EQ(mb.pmv[0][0][0], 1);  // predicted from 0, not from (6, -4)
    EXPECT_EQ(mb.pmv[0][0][1], 1);
    EXPECT_EQ(mb.pmv[1][0][0], 1);
}

TEST_F(SliceLayerTest, SkippedBFieldMacroblockKeepsDirectionAndUsesSameParity) {
    openStream(720, 480, 0);
    startPicture(kPictureB, kBottomField);
    BitWriter w = slice(1);
    // Backward, not coded; field motion; field select 0; zero vector.
    w.code("1").code("010").code("01").code("0").code(kZeroVector);
    w.code("011");  // one skipped, then the field ends
    finish(w);
    EXPECT_EQ(decodeSlice(2), -1);
    const MacroblockState& mb = macroblockState;
    EXPECT_EQ(mb.macroblockType, kMbMotionBackward);
    EXPECT_EQ(mb.motionType, 1);
    EXPECT_EQ(mb.motionVerticalFieldSelect[0][1], 1);
    EXPECT_EQ(mb.motionVerticalFieldSelect[0][0], 1);
    EXPECT_EQ(sliceLayerCounters.slicesAbandoned, 0u);
}

TEST_F(SliceLayerTest, IntraMacroblockAndPredictors) {
    for (int concealment : {0, 1}) {
        SCOPED_TRACE(concealment);
        SetUp();
        startPicture(kPictureP);
        pictureState.concealmentMotionVectors = concealment;
        BitWriter w = slice(2);
        w.code("1").code(kPNotCoded).code(kVector6m4);
        w.code("1").code(kPIntra);
        if (concealment) w.code(kVectorP1P1).code("1");  // concealment vectors, marker bit
        w.code(kEmptyIntraBlocks);
        const size_t end = w.bitCount();
        finish(w);
        EXPECT_EQ(decodeSlice(45 + 2), -1);
        EXPECT_EQ(bitstreamRing.readPosition, end);
        EXPECT_EQ(sliceLayerCounters.slicesAbandoned, 0u);
        EXPECT_EQ(sliceLayerCounters.picturesCompleted, 1u);
        const MacroblockState& mb = macroblockState;
        EXPECT_EQ(mb.pmv[0][0][0], concealment ? 7 : 0);
        EXPECT_EQ(mb.pmv[0][0][1], concealment ? -3 : 0);
        EXPECT_EQ(mb.pmv[1][0][0], concealment ? 7 : 0);
        EXPECT_EQ(mb.pmv[1][0][1], concealment ? -3 : 0);
        // An intra macroblock is not motion compensated: its samples come from
        // the (empty, DC 128) blocks.
        EXPECT_EQ(decoderState.currentPlanes[0][16 * 720 + 16], 128);
    }
}

TEST_F(SliceLayerTest, MotionTypeAndDctTypeAreReadOnlyWithoutFramePredFrameDct) {
    struct Case {
        int framePredFrameDct;
        const char* macroblock;
    } cases[] = {
        {1, "001 1 1"},                                           // no motion type, no dct_type
        {0, "001 10 1 1"},                                        // frame motion type; no dct_type without pattern
        {0, "0001 1 0 100 10 100 10 100 10 100 10 00 10 00 10"},  // intra: dct_type
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macroblock);
        SetUp();
        startPicture(kPictureP);
        pictureState.framePredFrameDct = c.framePredFrameDct;
        BitWriter w = slice(1);
        w.code("1").code(c.macroblock);
        const size_t end = w.bitCount();
        finish(w);
        EXPECT_EQ(decodeSlice(1), -1);
        EXPECT_EQ(bitstreamRing.readPosition, end);
        EXPECT_EQ(sliceLayerCounters.slicesAbandoned, 0u);
        EXPECT_EQ(macroblockState.dctType, 0);
    }
}

TEST_F(SliceLayerTest, LastSliceReturnsWithoutReadingTheNextStartCode) {
    startPicture(kPictureP);
    BitWriter w = slice(30);
    w.code("00000001000 0000 1010").code(kPNotCoded).code(kZeroVector);  // address 29 * 45 + 43
    w.code("1").code(kPNotCoded).code(kZeroVector);                      // the last macroblock
    const size_t end = w.bitCount();
    finish(w);
    EXPECT_EQ(decodeSlice(45 * 30), -1);
    EXPECT_EQ(bitstreamRing.readPosition, end);
    EXPECT_EQ(DecoderErrorCode, 0);
}

TEST_F(SliceLayerTest, OtherStartCodeEndsThePictureUnread) {
    startPicture(kPictureP);
    BitWriter w;
    w.startCode(0x1B3).bytes({0x16, 0x01, 0x20});
    append(w.data());
    EXPECT_EQ(decodeSlice(45 * 30), -1);
    EXPECT_EQ(DecoderErrorCode, kErrorUnexpectedStartCode);
    EXPECT_EQ(peekBits(32), 0x1B3u);
}

// A picture whose last slices are missing ends on the next picture's start
// code without consuming it, so that picture is decoded, not skipped.
TEST_F(SliceLayerTest, MissingSlicesDoNotCostTheNextPicture) {
    startPicture(kPictureP);
    BitWriter w = slice(1);
    w.code("1").code(kPNotCoded).code(kZeroVector);
    spine_test::writePictureHeader(w, 3);
    spine_test::writePictureCodingExtension(w, {});
    finish(w);
    FramePlanes display;
    decodePicture(&display);
    EXPECT_EQ(sliceLayerCounters.slicesEnded, 1u);
    EXPECT_EQ(decodeNextPictureHeaders(), 1);
    EXPECT_EQ(pictureCodingType(), kPictureB);
}

TEST_F(SliceLayerTest, DamagedSlicesAreAbandonedOthersEndThePicture) {
    struct Case {
        const char* name;
        const char* afterHeader;  // bits after slice_start_code
        int fCode;
        int result;
        int abandonError;
    } cases[] = {
        {"quantiser_scale_code 0 in the slice header", "00000 0 1 001 1 1", 1, 0, kErrorInvalidQuantiserScale},
        {"quantiser_scale_code 0 in a macroblock", "01000 0 1 0000 01 00000", 1, 0, kErrorInvalidQuantiserScale},
        {"f_code 0", "01000 0 1 001 1 1", 0, 0, kErrorInvalidFCode},
        {"f_code 15", "01000 0 1 001 1 1", 15, 0, kErrorInvalidFCode},
        {"invalid macroblock_type", "01000 0 1 000000", 1, 0, kErrorInvalidMacroblockType},
        {"invalid motion_code", "01000 0 1 001 0000 0000 01", 1, 0, kErrorUnexpectedStartCode},
        {"invalid later increment", "01000 0 1 001 1 1 00000000001", 1, 0, kErrorInvalidAddressIncrement},
        {"invalid first increment", "01000 0 00000000001", 1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        startPicture(kPictureP);
        pictureState.fCode[0][0] = pictureState.fCode[0][1] = c.fCode;
        BitWriter w;
        w.startCode(0x101).code(c.afterHeader).bits(0xFFFFFF, 24);
        finish(w);
        EXPECT_EQ(decodeSlice(45 * 30), c.result);
        EXPECT_EQ(DecoderErrorCode, c.result == 0 ? 0 : kErrorInvalidAddressIncrement);
        if (c.result == 0) {
            EXPECT_EQ(sliceLayerCounters.slicesAbandoned, 1u);
            EXPECT_EQ(sliceLayerCounters.lastAbandonError, c.abandonError);
            // Decoding resumes at the next start code.
            EXPECT_EQ(decodeSlice(45 * 30), -1);
            EXPECT_EQ(peekBits(32), 0x100u);
        }
    }
}

TEST_F(SliceLayerTest, SliceEndsOnTwentyThreeZeroBits) {
    startPicture(kPictureP);
    BitWriter w = slice(1);
    w.code("1").code(kPNotCoded).code(kZeroVector);
    finish(w);
    EXPECT_EQ(decodeSlice(45 * 30), 0);
    EXPECT_EQ(sliceLayerCounters.slicesEnded, 1u);
    EXPECT_EQ(DecoderErrorCode, 0);
}

// Escape codes that run on past the data, into stale ring bytes that are
// escapes too, must stop at the end of the data.
TEST_F(SliceLayerTest, EndlessEscapesStopAtTheEndOfTheData) {
    startPicture(kPictureP);
    BitWriter w = slice(1);
    const size_t queuedBits = w.bitCount() + 2 * 11 + 5;  // the data ends inside the third escape
    for (int i = 0; i < 300000; ++i) w.code("00000001000");
    std::vector<uint8_t> bytes = w.data();
    std::memcpy(bitstreamRing.ring, bytes.data(), std::min<size_t>(bytes.size(), kRingBytes));
    std::memcpy(bitstreamRing.overrunArea(), bitstreamRing.ring, kOverrunBytes);
    bitstreamRing.readPosition = 0;
    bitstreamRing.bitsAvailable = uint32_t(queuedBits);
    EXPECT_EQ(decodeSlice(45 * 30), -1);
    EXPECT_EQ(DecoderErrorCode, kErrorRingUnderrun);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
}

// Field pictures decode whole macroblock rows only: with an odd frame height
// in macroblocks the half row of each field is left alone rather than written
// past the planes.
TEST_F(SliceLayerTest, FieldOfAnOddMacroblockHeightStopsAtWholeRows) {
    openStream(32, 240, 1);  // 2 x 15 macroblocks
    pictureState.pictureCodingType = kPictureP;
    pictureState.pictureStructure = kBottomField;
    pictureState.framePredFrameDct = 0;
    pictureState.fCode[0][0] = pictureState.fCode[0][1] = 1;
    BitWriter w = slice(8);  // field row 7: its lines 112-127 would be frame rows 225-255
    w.code("1").code(kPNotCoded).code("01").code("0").code(kZeroVector);
    finish(w);
    FramePlanes display;
    EXPECT_EQ(decodePicture(&display), 2);
    EXPECT_EQ(sliceLayerCounters.slicesStarted, 1u);
    EXPECT_EQ(sliceLayerCounters.picturesCompleted, 0u);
}

}  // namespace
