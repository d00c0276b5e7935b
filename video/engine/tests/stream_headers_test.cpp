// Header parsing: quantiser tables, size and VBV extensions, slice header,
// extension dispatch and the user-data hook.
#include <cstring>

#include "spine_test_support.h"
#include "video/engine/quant_matrices.h"
#include "video/engine/stream_headers.h"
#include "video/engine/video_decoder.h"

namespace {

using namespace mpeg2;
using spine_test::append;
using spine_test::BitWriter;

// parse closes any hand-made header run with a picture and a slice, so decodeNextPictureHeaders
// has a point to stop at.
class HeadersTest : public spine_test::EngineTest {
protected:
    // Appends the stream and parses headers up to the picture.
    static int parse(BitWriter& w) {
        w.startCode(0x100).bits(0, 10).bits(1, 3).bits(0, 16).bits(0, 1);  // an I picture ends the walk
        // A slice start code plus bytes after the picture, so the walk has data beyond the header
        // it stops at.
        w.startCode(0x101).bytes({0, 0, 0, 0});
        append(w.data());
        return decodeNextPictureHeaders();
    }
};

// Rows 0-30 are linear codes 1-31 (scale 2 x code) and rows 31-61 non-linear codes 1-31. So
// default intra weight 8 at entry 0 gives 16 in row 0, the flat non-intra weight 16 gives 16 x 62
// = 992 in row 30 and 16 x 112 = 1792 in row 61, and intra weight 83 at entry 63 gives 166 in row
// 0 and 83 in row 31.
TEST_F(HeadersTest, DefaultIntraAndFlatNonIntraRows) {
    BitWriter w;
    spine_test::writeSequenceHeader(w, {});
    ASSERT_EQ(parse(w), 1);
    struct Case {
        const uint16_t* row;
        int entry;
        int value;
    } cases[] = {
        {intraQuantTable[0], 0, 16},       {intraQuantTable[0], 1, 32},
        {intraQuantTable[0], 8, 32},       {intraQuantTable[0], 63, 166},
        {nonIntraQuantTable[0], 0, 32},    {nonIntraQuantTable[30], 5, 32 * 31},
        {nonIntraQuantTable[61], 0, 1792}, {nonIntraQuantTable[61], 63, 1792},
        {intraQuantTable[31], 63, 83},  // non-linear code 1 is scale 1
    };
    // The entry number in the failure message tells the cases apart.
    for (const Case& c : cases) EXPECT_EQ(c.row[c.entry], c.value) << c.entry;
}

TEST_F(HeadersTest, QuantiserScaleSelectsRowsByType) {
    BitWriter w;
    spine_test::writeSequenceHeader(w, {});
    ASSERT_EQ(parse(w), 1);
    struct Case {
        int qScaleType, code, row;
    } cases[] = {{0, 1, 0}, {0, 31, 30}, {1, 1, 31}, {1, 31, 61}};
    for (const Case& c : cases) {
        resetBitstream();
        // The 5-bit code sits in the top of the first byte, so code 31 becomes 0xF8.
        append({uint8_t(c.code << 3), 0});
        // Set directly, since setQuantiserScale reads only the code from the ring.
        pictureState.qScaleType = c.qScaleType;
        setQuantiserScale();
        EXPECT_EQ(intraQuantRow, intraQuantTable[c.row]);
        EXPECT_EQ(nonIntraQuantRow, nonIntraQuantTable[c.row]);
    }
    // Code 0 is forbidden: flagged, and the rows stay where they were.
    resetBitstream();
    append({0, 0});
    setQuantiserScale();
    EXPECT_EQ(DecoderErrorCode, kErrorInvalidQuantiserScale);
    // Row 61 is the one left by the last case, non-linear code 31.
    EXPECT_EQ(intraQuantRow, intraQuantTable[61]);
}

// Weights in zigzag order: value j lands at the natural position zigzag[j].
TEST_F(HeadersTest, QuantMatrixExtensionLoadsOnlyWhatItsFlagsSay) {
    uint8_t loaded[64];
    // Distinct weights 10 + j, so each zigzag index can be told apart.
    for (int j = 0; j < 64; ++j) loaded[j] = uint8_t(10 + j);
    for (bool intraInHeader : {false, true}) {
        SCOPED_TRACE(intraInHeader);
        // The fixture's SetUp runs once per test, so each loop pass resets the engine itself.
        spine_test::EngineTest::SetUp();
        BitWriter w;
        spine_test::SequenceFields seq;
        if (intraInHeader) seq.intraMatrix = loaded;
        spine_test::writeSequenceHeader(w, seq);
        spine_test::writeSequenceExtension(w, {});
        // Quant matrix extension: intra flag 0, non-intra loaded, no chroma matrices.
        w.startCode(0x1B5).bits(3, 4).bits(0, 1).bits(1, 1);
        for (int j = 0; j < 64; ++j) w.bits(uint8_t(100 + j), 8);
        // No chroma intra or chroma non-intra matrices.
        w.bits(0, 1).bits(0, 1);
        ASSERT_EQ(parse(w), 1);
        // zigzag[2] = 8, zigzag[3] = 16.
        EXPECT_EQ(nonIntraQuantTable[0][8], 2 * 102);
        EXPECT_EQ(nonIntraQuantTable[0][16], 2 * 103);
        // Row 31 has scale 1, and natural position 63 is also zigzag index 63, so weight 100 + 63
        // comes through unscaled.
        EXPECT_EQ(nonIntraQuantTable[31][63], 163);
        // The intra table keeps what the sequence header set: 12 at zigzag index 2 when loaded,
        // the default 16 otherwise, since the extension's intra flag is 0.
        EXPECT_EQ(intraQuantTable[0][8], intraInHeader ? 2 * 12 : 2 * 16);
        EXPECT_EQ(intraQuantTable[0][63], intraInHeader ? 2 * 73 : 2 * 83);
    }
}

TEST_F(HeadersTest, SizeAndVbvExtensionBitsAndTheirReset) {
    BitWriter w;
    // Width 0x0F0 = 240 with widthExtension 1 gives 4096 + 240 = 4336; VBV 0x3FF with extension 2
    // gives 0x3FF | 0x800.
    spine_test::writeSequenceHeader(w, {.width = 0x0F0, .height = 0x120, .vbv = 0x3FF});
    spine_test::writeSequenceExtension(w, {.widthExtension = 1, .heightExtension = 0, .vbvExtension = 2});
    ASSERT_EQ(parse(w), 1);
    EXPECT_EQ(sequenceState.horizontalSize, 4336);
    EXPECT_EQ(sequenceState.verticalSize, 0x120);
    EXPECT_EQ(sequenceState.vbvBufferSize, 0x3FF | (2 << 10));
    EXPECT_EQ(sequenceState.chromaFormat, 1);
    // A later sequence header without an extension must drop the earlier extension bits: width
    // back to 240, VBV 5.
    BitWriter again;
    spine_test::writeSequenceHeader(again, {.width = 0x0F0, .height = 0x120, .vbv = 5});
    ASSERT_EQ(parse(again), 1);
    EXPECT_EQ(sequenceState.horizontalSize, 0x0F0);
    EXPECT_EQ(sequenceState.vbvBufferSize, 5);
}

TEST_F(HeadersTest, PictureCodingExtensionFields) {
    BitWriter w;
    spine_test::writeSequenceHeader(w, {});
    spine_test::writeSequenceExtension(w, {});
    // Group-of-pictures header with all 27 bits zero.
    w.startCode(0x1B8).bits(0, 27);
    spine_test::writePictureHeader(w, 3);
    spine_test::PictureCodingFields f;
    // Every field differs from its default, so a swapped or shifted field shows up.
    f.fCode[0][0] = 2;
    f.fCode[0][1] = 3;
    f.fCode[1][0] = 4;
    f.fCode[1][1] = 5;
    f.dcPrecision = 2;
    f.structure = 2;
    f.topFieldFirst = 0;
    f.framePredFrameDct = 0;
    f.concealment = 1;
    f.qScaleType = 1;
    f.intraVlc = 1;
    f.alternateScan = 1;
    f.repeatFirstField = 1;
    // Adds the 20 composite-display bits, which must be skipped to reach the slice.
    f.composite = 1;
    spine_test::writePictureCodingExtension(w, f);
    w.startCode(0x101).bytes({0, 0, 0, 0});
    append(w.data());
    ASSERT_EQ(decodeNextPictureHeaders(), 1);
    const PictureState& p = pictureState;
    EXPECT_EQ(p.pictureCodingType, 3);
    EXPECT_EQ(p.fCode[0][0], 2);
    EXPECT_EQ(p.fCode[0][1], 3);
    EXPECT_EQ(p.fCode[1][0], 4);
    EXPECT_EQ(p.fCode[1][1], 5);
    EXPECT_EQ(p.intraDcPrecision, 2);
    EXPECT_EQ(p.pictureStructure, 2);
    EXPECT_EQ(p.topFieldFirst, 0);
    EXPECT_EQ(p.framePredFrameDct, 0);
    EXPECT_EQ(p.concealmentMotionVectors, 1);
    EXPECT_EQ(p.qScaleType, 1);
    EXPECT_EQ(p.intraVlcFormat, 1);
    EXPECT_EQ(p.alternateScan, 1);
    EXPECT_EQ(p.repeatFirstField, 1);
    EXPECT_EQ(peekBits(32), 0x101u);  // the first slice is left for the slice layer
}

TEST_F(HeadersTest, ScalableAndReservedExtensionsAreSkipped) {
    // Extension ids 5, 6, 9, 10 and 15, each expected to be skipped whole.
    for (uint32_t id : {5u, 6u, 9u, 10u, 15u}) {
        SCOPED_TRACE(id);
        spine_test::EngineTest::SetUp();
        BitWriter w;
        spine_test::writeSequenceHeader(w, {});
        spine_test::writePictureHeader(w, 1);
        // Bits that would read as a picture coding extension with f_codes 15.
        w.startCode(0x1B5).bits(id, 4).bits(0xFFFFFFFF, 32).bits(0xFFFF, 16);
        spine_test::PictureCodingFields f;
        f.intraVlc = 1;
        spine_test::writePictureCodingExtension(w, f);
        w.startCode(0x101).bytes({0, 0, 0, 0});
        append(w.data());
        ASSERT_EQ(decodeNextPictureHeaders(), 1);
        // f_code 1 and intraVlc 1 come from the real picture coding extension that follows, so the
        // skipped block left nothing behind.
        EXPECT_EQ(pictureState.fCode[0][0], 1);
        EXPECT_EQ(pictureState.intraVlcFormat, 1);
        EXPECT_EQ(peekBits(32), 0x101u);
    }
}

// Globals, because UserDataCallback takes no arguments; callbacks reach the block only through
// copyUserData.
int callbackCalls;
uint8_t callbackBlock[64];
int callbackLength;
int copyingCallback() {
    ++callbackCalls;
    // Copies at most 64 bytes of the current block.
    callbackLength = copyUserData(callbackBlock, sizeof callbackBlock);
    return 1;
}
// Counts the call but reads nothing and returns 0.
int decliningCallback() {
    ++callbackCalls;
    return 0;
}

TEST_F(HeadersTest, UserDataAfterGopGoesToTheCallbackOnce) {
    struct Case {
        UserDataCallback callback;
        int calls;
    } cases[] = {{nullptr, 0}, {copyingCallback, 1}, {decliningCallback, 1}};
    for (const Case& c : cases) {
        spine_test::EngineTest::SetUp();
        callbackCalls = 0;
        callbackLength = 0;
        setUserDataCallback(c.callback);
        BitWriter w;
        spine_test::writeSequenceHeader(w, {});
        w.startCode(0x1B8).bits(0, 27);
        // user_data start code followed by five payload bytes.
        w.startCode(0x1B2).bytes({'C', 'C', 1, 2, 3});
        spine_test::writePictureHeader(w, 2);
        w.startCode(0x101).bytes({0, 0, 0, 0});
        append(w.data());
        ASSERT_EQ(decodeNextPictureHeaders(), 1);
        EXPECT_EQ(callbackCalls, c.calls);
        EXPECT_EQ(pictureState.pictureCodingType, 2);
        if (c.callback == copyingCallback) {
            // 9 bytes: the 4-byte start code and 5 payload bytes, so byte 3 is the start code's
            // last byte 0xB2 and byte 4 is the first 'C'.
            EXPECT_EQ(callbackLength, 9);
            EXPECT_EQ(callbackBlock[3], 0xB2);
            EXPECT_EQ(callbackBlock[4], 'C');
        }
    }
}

TEST_F(HeadersTest, UserDataOutsideHeadersIsDroppedWithoutTheCallback) {
    callbackCalls = 0;
    setUserDataCallback(copyingCallback);
    BitWriter w;
    w.startCode(0x1B7);  // sequence end: not a header, so its user data is stray
    w.startCode(0x1B2).bytes({1, 2, 3});
    spine_test::writePictureHeader(w, 1);
    w.startCode(0x101).bytes({0, 0, 0, 0});
    append(w.data());
    ASSERT_EQ(decodeNextPictureHeaders(), 1);
    // The callback is not called for user data that follows a sequence end rather than a header.
    EXPECT_EQ(callbackCalls, 0);
}

// Above 2800 lines a 3-bit slice_vertical_position_extension comes before the 5-bit quantiser
// code; the return value is that extension.
TEST_F(HeadersTest, SliceVerticalPositionExtensionOnlyAbove2800Lines) {
    struct Case {
        int verticalSize;
        int extension;
        uint32_t bitsRead;
    } cases[] = {{2800, 0, 5 + 1}, {2801, 5, 3 + 5 + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verticalSize);
        resetBitstream();
        sequenceState.verticalSize = c.verticalSize;
        BitWriter w;
        if (c.verticalSize > 2800) w.bits(5, 3);
        // Quantiser code 4, extra_bit_slice 0, then padding.
        w.bits(4, 5).bits(0, 1).bits(0, 16);
        append(w.data());
        EXPECT_EQ(parseSliceHeader(), c.extension);
        EXPECT_EQ(bitstreamRing.readPosition, c.bitsRead);
    }
}

TEST_F(HeadersTest, SliceExtraInformationIsSkippedByteByByte) {
    BitWriter w;
    // Two extra_bit_slice 1 flags, each with a byte of extra information, then a 0.
    w.bits(7, 5).bits(1, 1).bits(0xAA, 8).bits(1, 1).bits(0x55, 8).bits(0, 1).bits(0, 16);
    append(w.data());
    EXPECT_EQ(parseSliceHeader(), 0);
    // 5 + 9 + 9 + 1 = 24 bits read, and no error.
    EXPECT_EQ(bitstreamRing.readPosition, 5u + 9 + 9 + 1);
    EXPECT_EQ(DecoderErrorCode, 0);
}

// A run of extra_bit_picture 1s that goes on past the data (here into stale
// ring bytes that are all ones) must stop at the end of the data.
TEST_F(HeadersTest, EndlessExtraInformationStopsAtTheEndOfTheData) {
    // Ones across the whole ring and overrun area, so reads past the appended data see endless 1
    // bits.
    std::memset(bitstreamRing.ring, 0xFF, kRingBytes + kOverrunBytes);
    BitWriter w;
    w.startCode(0x100).bits(0, 10).bits(1, 3).bits(0, 16);
    // 100 groups of a 1 flag and eight 1s, with no terminating 0.
    for (int i = 0; i < 100; ++i) w.bits(0x1FF, 9);
    append(w.data());
    // The walk returns 0, flags an under-run and has consumed everything available.
    EXPECT_EQ(decodeNextPictureHeaders(), 0);
    EXPECT_EQ(DecoderErrorCode, kErrorRingUnderrun);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
}

TEST_F(HeadersTest, UnderrunInsideASequenceHeaderStopsTheWalk) {
    BitWriter w;
    // Only the start code and the 12-bit width arrive.
    w.startCode(0x1B3).bits(352, 12);
    append(w.data());
    EXPECT_EQ(decodeNextPictureHeaders(), 0);
    EXPECT_EQ(DecoderErrorCode, kErrorRingUnderrun);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
}

}  // namespace
