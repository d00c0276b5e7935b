// Decoder control: geometry, frame stores, display order, field pairing,
// repeat-first-field, refusals, end-of-stream flush and the CPU level.
#include <map>
#include <string>

#include "spine_test_support.h"
#include "video/engine/cpu_detection.h"
#include "video/engine/frame_stores.h"
#include "video/engine/message_box.h"
#include "video/engine/slice_decoding.h"
#include "video/engine/video_decoder.h"

namespace {

using namespace mpeg2;
using spine_test::append;
using spine_test::BitWriter;

class DecoderControlTest : public spine_test::EngineTest {
protected:
    // Opens a hand-made 4:2:0 sequence of the given size.
    static int open(uint32_t width, uint32_t height, uint32_t progressive = 1, uint32_t chroma = 1,
                    bool extension = true) {
        BitWriter w;
        spine_test::writeSequenceHeader(w, {.width = width, .height = height});
        if (extension)
            spine_test::writeSequenceExtension(w, {.progressive = progressive,
                                                   .chroma = chroma,
                                                   .widthExtension = width >> 12,
                                                   .heightExtension = height >> 12});
        w.startCode(0x1B8).bits(0, 27).startCode(0x100).bytes({0, 0, 0, 0});
        append(w.data());
        SequenceInfo info{};
        int result = openSequence(&info);
        resetBitstream();
        return result;
    }

    // Decodes a picture with no data behind it: the control flow (rotation,
    // pairing, display) runs, the slices end at once.
    static int decode(int type, int structure, FramePlanes* display, int repeatFirstField = 0) {
        pictureState.pictureCodingType = type;
        pictureState.pictureStructure = structure;
        pictureState.repeatFirstField = repeatFirstField;
        return decodePicture(display);
    }
};

TEST_F(DecoderControlTest, GeometryFromSequenceSize) {
    struct Case {
        int32_t width, height, progressive;
        int32_t mbWidth, mbHeight, codedWidth, codedHeight, predictionLimit;
    } cases[] = {
        {720, 480, 0, 45, 30, 720, 480, 466 * 720},        {720, 486, 0, 45, 32, 720, 512, 498 * 720},
        {720, 486, 1, 45, 31, 720, 496, 482 * 720},        {350, 238, 1, 22, 15, 352, 240, 226 * 352},
        {1920, 1080, 0, 120, 68, 1920, 1088, 1074 * 1920},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " p" << c.progressive);
        sequenceState.horizontalSize = c.width;
        sequenceState.verticalSize = c.height;
        sequenceState.progressiveSequence = c.progressive;
        computeDimensions();
        const FrameGeometry& g = frameGeometry;
        EXPECT_EQ(g.mbWidth, c.mbWidth);
        EXPECT_EQ(g.mbHeight, c.mbHeight);
        EXPECT_EQ(g.codedWidth, c.codedWidth);
        EXPECT_EQ(g.codedHeight, c.codedHeight);
        EXPECT_EQ(g.predictionLimit, c.predictionLimit);
    }
}

TEST_F(DecoderControlTest, OpenSequenceReportsCodedSizeAndCodes) {
    BitWriter w;
    w.startCode(0x1B8).bits(0, 27);  // dropped: before the sequence header
    spine_test::writeSequenceHeader(w, {.width = 350, .height = 238, .aspect = 3, .frameRate = 4});
    spine_test::writeSequenceExtension(w, {});
    w.startCode(0x1B8).bits(0, 27);
    append(w.data());
    SequenceInfo info{};
    ASSERT_EQ(openSequence(&info), 1);
    EXPECT_EQ(info.codedWidth, 352);
    EXPECT_EQ(info.codedHeight, 240);
    EXPECT_EQ(info.aspectRatioInformation, 3);
    EXPECT_EQ(info.frameRateCode, 4);
    EXPECT_EQ(peekBits(32), 0x1B8u);  // left on the start code after the header
    EXPECT_EQ(messageBoxRecord.count, 0);
}

TEST_F(DecoderControlTest, StoresStartBlackAndAligned) {
    ASSERT_EQ(open(350, 238), 1);
    const size_t luma = 352 * 240;
    for (uint8_t** store : {frameStores.newerReference, frameStores.olderReference, frameStores.bPicture}) {
        for (int plane = 0; plane < 3; ++plane) {
            ASSERT_NE(store[plane], nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(store[plane]) % 32, 0u);
            const size_t size = plane ? luma / 4 : luma;
            const uint8_t black = plane ? 128 : 16;
            size_t wrong = 0;
            for (size_t i = 0; i < size; ++i) wrong += store[plane][i] != black;
            EXPECT_EQ(wrong, 0u) << "plane " << plane;
        }
    }
}

TEST_F(DecoderControlTest, RefusedStreamsShowTheMessageEveryTimeAndAllocateNothing) {
    struct Case {
        const char* name;
        uint32_t width, height, chroma;
        bool extension;
    } cases[] = {
        {"4:2:2", 352, 288, 2, true},
        {"4:4:4", 352, 288, 3, true},
        {"MPEG-1", 352, 288, 1, false},
        {"zero width", 0, 288, 1, true},
        {"zero height", 352, 0, 1, true},
        {"beyond high level", 1936, 1088, 1, true},
        {"beyond high level", 1920, 1168, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spine_test::EngineTest::SetUp();
        EXPECT_EQ(open(c.width, c.height, 1, c.chroma, c.extension), 0);
        EXPECT_EQ(open(c.width, c.height, 1, c.chroma, c.extension), 0);
        EXPECT_EQ(messageBoxRecord.count, 2);
        EXPECT_EQ(messageBoxRecord.lastText, "This decoder only support 4:2:0 mode.");
        EXPECT_EQ(messageBoxRecord.lastCaption, "DVD Video Decoder");
        EXPECT_FALSE(decoderState.storesAllocated);
        EXPECT_EQ(frameStores.newerReference[0], nullptr);
    }
}

TEST_F(DecoderControlTest, UnderrunWhileOpeningShowsNoMessage) {
    append({0x00, 0x00, 0x01, 0xB3, 0x16});
    SequenceInfo info{};
    EXPECT_EQ(openSequence(&info), 0);
    EXPECT_EQ(messageBoxRecord.count, 0);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
}

// A later, larger sequence gets new stores; a smaller one decodes into the
// existing ones with its own geometry.
TEST_F(DecoderControlTest, LargerSequenceReallocatesSmallerReuses) {
    ASSERT_EQ(open(352, 288), 1);
    resetDecoder();
    ASSERT_EQ(open(720, 576), 1);
    EXPECT_EQ(decoderState.allocatedWidth, 720);
    EXPECT_EQ(decoderState.allocatedHeight, 576);
    EXPECT_EQ(frameGeometry.codedWidth, 720);
    uint8_t* bigStore = frameStores.bPicture[0];
    EXPECT_EQ(bigStore[720 * 576 - 1], 16);
    resetDecoder();
    ASSERT_EQ(open(176, 144), 1);
    EXPECT_EQ(frameStores.bPicture[0], bigStore);
    EXPECT_EQ(frameGeometry.codedWidth, 176);
    EXPECT_EQ(frameGeometry.predictionLimit, (144 - 14) * 176);
}

// After a refused, larger sequence the stores of the earlier one stay, but
// nothing is decoded into them with the refused geometry.
TEST_F(DecoderControlTest, NoDecodingIntoStoresTooSmallForTheGeometry) {
    ASSERT_EQ(open(64, 32), 1);
    resetDecoder();
    ASSERT_EQ(open(1920, 1088, 1, 2), 0);
    EXPECT_TRUE(decoderState.storesAllocated);
    BitWriter w;
    w.startCode(0x101).bits(8, 5).bits(0, 1).code("1 1").bits(0, 32);
    append(w.data());
    FramePlanes display;
    decode(1, kFramePicture, &display);
    EXPECT_EQ(sliceLayerCounters.slicesStarted, 0u);
}

TEST_F(DecoderControlTest, DisplayOrderFollowsTheReferenceRotation) {
    ASSERT_EQ(open(64, 32), 1);
    // Coded I0 P1 B2 B3 P4: which picture each decode shows, and which is
    // the newest reference (the last in display order, a still's picture).
    struct Step {
        const char* name;
        int type;
        const char* shown;
        const char* newest;
    } steps[] = {{"I0", 1, "nothing", "I0"},
                 {"P1", 2, "I0", "P1"},
                 {"B2", 3, "B2", "P1"},
                 {"B3", 3, "B3", "P1"},
                 {"P4", 2, "P1", "P4"}};
    std::map<uint8_t*, std::string> content = {{frameStores.newerReference[0], "nothing"},
                                               {frameStores.olderReference[0], "nothing"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        FramePlanes display = nullptr;
        EXPECT_EQ(decode(s.type, kFramePicture, &display), 0);
        content[decoderState.currentPlanes[0]] = s.name;
        EXPECT_EQ(content[display[0]], s.shown);
        FramePlanes shown, last, newest;
        displayFramePlanes(&shown);
        lastDecodedFramePlanes(&last);
        newestReferencePlanes(&newest);
        EXPECT_EQ(shown, display);
        EXPECT_EQ(content[last[0]], s.name);
        EXPECT_EQ(content[newest[0]], s.newest);
    }
    // Once a B header is parsed, both accessors give the B store at once.
    pictureState.pictureCodingType = kPictureB;
    FramePlanes shown, last;
    displayFramePlanes(&shown);
    lastDecodedFramePlanes(&last);
    EXPECT_EQ(shown, frameStores.bPicture);
    EXPECT_EQ(last, frameStores.bPicture);
}

TEST_F(DecoderControlTest, FieldPairing) {
    ASSERT_EQ(open(64, 32, 0), 1);
    const int pitch = frameGeometry.codedWidth;
    struct Step {
        int type, structure;
        int result, complete;
        bool rotates;
        int rowOffset;  // of currentPlanes[0] in its store
    } steps[] = {
        {1, kTopField, 1, 0, true, 0},      // first field of I: rotates
        {1, kBottomField, 2, 1, false, 1},  // second field: same store, odd rows
        {2, kBottomField, 2, 0, true, 1},   // bottom field first
        {2, kBottomField, 2, 1, false, 1},  // two bottoms in a row still pair
        {3, kTopField, 1, 0, false, 0},     // B fields never rotate
        {3, kBottomField, 2, 1, false, 1}, {2, kFramePicture, 0, 1, true, 0},
        {2, kTopField, 1, 0, true, 0},     {2, kFramePicture, 0, 1, true, 0},  // a frame picture ends a lone field
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        uint8_t* newerBefore = frameStores.newerReference[0];
        FramePlanes display;
        EXPECT_EQ(decode(s.type, s.structure, &display), s.result);
        EXPECT_EQ(isFrameComplete(), s.complete);
        EXPECT_EQ(frameStores.newerReference[0] != newerBefore, s.rotates);
        uint8_t* store = s.type == 3 ? frameStores.bPicture[0] : frameStores.newerReference[0];
        EXPECT_EQ(decoderState.currentPlanes[0], store + s.rowOffset * pitch);
        uint8_t* cbStore = s.type == 3 ? frameStores.bPicture[1] : frameStores.newerReference[1];
        EXPECT_EQ(decoderState.currentPlanes[1], cbStore + s.rowOffset * pitch / 2);
    }
}

TEST_F(DecoderControlTest, RepeatFirstFieldOnlyForFramePictures) {
    ASSERT_EQ(open(64, 32, 0), 1);
    struct Case {
        int structure, repeat, expected;
    } cases[] = {{kFramePicture, 1, 1}, {kFramePicture, 0, 0}, {kTopField, 1, 0}, {kBottomField, 1, 0}};
    for (const Case& c : cases) {
        FramePlanes display;
        decode(2, c.structure, &display, c.repeat);
        EXPECT_EQ(isRepeatFirstFieldFrame(), c.expected) << c.structure << " " << c.repeat;
    }
}

TEST_F(DecoderControlTest, EndOfStreamFlushShowsTheNewestReferenceOnce) {
    ASSERT_EQ(open(64, 32), 1);
    FramePlanes display, flushed = nullptr;
    EXPECT_EQ(flushLastReference(&flushed), 0);
    decode(1, kFramePicture, &display);
    decode(2, kFramePicture, &display);
    uint8_t* p1 = decoderState.currentPlanes[0];
    decode(3, kFramePicture, &display);
    EXPECT_EQ(flushLastReference(&flushed), 1);
    EXPECT_EQ(flushed[0], p1);
    EXPECT_EQ(flushLastReference(&flushed), 0);
    decode(2, kFramePicture, &display);
    resetDecoder();
    EXPECT_EQ(flushLastReference(&flushed), 0);
}

TEST_F(DecoderControlTest, EndOfStreamLetsTheLastSmallPictureBeDecoded) {
    // 100 bytes queued: normally "drained", after the end of stream not.
    std::vector<uint8_t> tail(100, 0x11);
    append(tail);
    EXPECT_EQ(isDrained(), 1);
    signalEndOfStream();
    EXPECT_EQ(isDrained(), 0);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 104u * 8);
    skipBits(100 * 8);
    EXPECT_EQ(peekBits(32), 0x1B7u);
    EXPECT_EQ(isDrained(), 1);
    resetDecoder();
    EXPECT_FALSE(decoderState.endOfStream);
}

TEST_F(DecoderControlTest, CpuLevelFromFeatureBits) {
    constexpr uint32_t mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26;
    constexpr uint32_t amd3dnow = 1u << 31, amdMmxExt = 1u << 22;
    struct Case {
        const char* name;
        CpuFeatures features;
        int level;
    } cases[] = {
        {"no MMX", {sse | sse2, true, amd3dnow}, -1},
        {"MMX only", {mmx, true, 0}, 0},
        {"3DNow!", {mmx, true, amd3dnow}, 1},
        {"SSE", {mmx | sse, true, 0}, 2},
        {"SSE2", {mmx | sse | sse2, true, 0}, 3},
        {"SSE2, 3DNow!, MMX ext", {mmx | sse | sse2, true, amd3dnow | amdMmxExt}, 2},
        {"SSE and 3DNow!", {mmx | sse, true, amd3dnow}, 1},
        {"AMD MMX ext alone", {mmx, true, amdMmxExt}, 2},
        {"no extended leaf", {mmx | sse | sse2, false, amd3dnow}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(cpuLevelFromFeatures(c.features), c.level) << c.name;
}

TEST_F(DecoderControlTest, KernelLevelTakesSse2WhereTheMmxExtensionsSetLevelTwo) {
    constexpr uint32_t mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26;
    struct Case {
        const char* name;
        int cpuLevel;
        uint32_t standardEdx;
        int kernelLevel;
    } cases[] = {
        {"AMD with SSE2 (level 2 by its MMX extensions)", 2, mmx | sse | sse2, 3},
        {"SSE without SSE2", 2, mmx | sse, 2},
        {"AMD MMX extensions alone", 2, mmx, 2},
        {"SSE2", 3, mmx | sse | sse2, 3},
        {"3DNow! with SSE2 bits", 1, mmx | sse | sse2, 1},
        {"MMX only", 0, mmx | sse2, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(kernelLevelFor(c.cpuLevel, c.standardEdx), c.kernelLevel) << c.name;
    // A forced level is what the kernel tests ask for, SSE2 or not.
    for (int level = 0; level <= 3; ++level) {
        forceCpuLevelForTesting(level);
        EXPECT_EQ(kernelLevel(), level);
    }
    forceCpuLevelForTesting(-1);
    EXPECT_GE(kernelLevel(), cpuLevel());
}

TEST_F(DecoderControlTest, InitDetectsAndTestsCanForceTheLevel) {
    EXPECT_EQ(initDecoder(), 1);
    const int detected = cpuLevel();
    EXPECT_GE(detected, 0);
    EXPECT_LE(detected, 3);
    for (int level = 0; level <= 3; ++level) {
        forceCpuLevelForTesting(level);
        EXPECT_EQ(cpuLevel(), level);
        EXPECT_EQ(initDecoder(), 1);
        EXPECT_EQ(cpuLevel(), level);
    }
    forceCpuLevelForTesting(-1);
    EXPECT_EQ(cpuLevel(), detected);
}

TEST_F(DecoderControlTest, CloseFreesAndOpenAllocatesAgain) {
    ASSERT_EQ(open(64, 32), 1);
    closeDecoder();
    EXPECT_FALSE(decoderState.storesAllocated);
    EXPECT_EQ(frameStores.newerReference[0], nullptr);
    ASSERT_EQ(open(64, 32), 1);
    EXPECT_TRUE(decoderState.storesAllocated);
}

}  // namespace
