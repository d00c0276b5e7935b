// IVideoDecoderControl: each method's effect and edge cases, and the
// media-type sample that some setters deliver.
#include "decoder_graph.h"

#include <dvdmedia.h>

#include <cstring>

#include "harness/message_pump.h"
#include "video/filter/filter_records.h"
#include "video/filter/video_decoder_filter.h"

namespace {

int callbacks = 0;

void CALLBACK countFrame(VideoFramePlanes, LONG w, LONG h, LONG, LONG) {
    if (w == 352 && h == 288) ++callbacks;
}

class ControlTest : public DecoderGraphTest {
protected:
    void TearDown() override {
        // The settings are process-wide: leave them as a fresh library has them.
        decoderControl->setAspectOverride(0, 0, 0);
        decoderControl->setBrightness(0);
        decoderControl->setContrast(128);
        decoderControl->setFlip(0);
        decoderControl->setStrideAdjust(0);
        decoderControl->setFilmDetection(0);
        decoderControl->setFrameCallback(nullptr);
        DecoderGraphTest::TearDown();
    }
    size_t typeSamples() {
        size_t n = 0;
        for (const CapturedSample& s : sink->samples()) n += s.mediaType.has_value();
        return n;
    }
};

TEST_F(ControlTest, BrightnessContrastFlipStride) {
    signed char b = 1;
    decoderControl->setBrightness(0xFF);
    decoderControl->getBrightness(&b);
    EXPECT_EQ(b, -1);
    EXPECT_TRUE(pictureAdjustConstants.brightnessActive);
    BYTE c = 0;
    decoderControl->setContrast(127);
    decoderControl->getContrast(&c);
    EXPECT_EQ(c, 127);
    EXPECT_TRUE(pictureAdjustConstants.contrastActive);
    decoderControl->setContrast(128);
    decoderControl->setBrightness(0);
    EXPECT_FALSE(pictureAdjustConstants.contrastActive || pictureAdjustConstants.brightnessActive);
    BYTE flip = 0;
    decoderControl->setFlip(1);
    decoderControl->getFlip(&flip);
    EXPECT_EQ(flip, 1);
    LONG stride = 0;
    decoderControl->setStrideAdjust(8);
    decoderControl->getStrideAdjust(&stride);
    EXPECT_EQ(stride, 8);
}

TEST_F(ControlTest, DeinterlaceAndFilmDetection) {
    filmDetectState = vfilter::FilmDetectState{false, false, true};  // as after detecting film
    decoderControl->setFilmDetection(5);
    LONG value = 0;
    decoderControl->getFilmDetection(&value);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(filmDetectState.detectArmed);  // 5 re-arms nothing
    decoderControl->setFilmDetection(0);
    EXPECT_TRUE(filmDetectState.detectArmed);
    EXPECT_FALSE(filmDetectState.filmDetected);
    EXPECT_FALSE(filmDetectState.blendAllowed);  // blending stays off
    decoderControl->setDeinterlaceMode(0);
    EXPECT_TRUE(filmDetectState.blendAllowed);
    LONG mode = -1;
    decoderControl->setDeinterlaceMode(2);
    decoderControl->getDeinterlaceMode(&mode);
    EXPECT_EQ(mode, 2);
}

TEST_F(ControlTest, RectanglesAspectAndTheTypeSample) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    source->setDeliveryLimit(0);
    ASSERT_EQ(control->Pause(), S_OK);

    RECT inside{0, 0, 352, 288}, wide{0, 0, 353, 288}, negative{-1, 0, 10, 10};
    EXPECT_EQ(decoderControl->setTargetRect(&inside), S_OK);
    EXPECT_EQ(decoderControl->setTargetRect(&wide), E_FAIL);
    EXPECT_EQ(decoderControl->setTargetRect(&negative), E_FAIL);
    RECT got{};
    decoderControl->getTargetRect(&got);
    EXPECT_EQ(got.right, 352);
    EXPECT_EQ(typeSamples(), 1u);  // only the accepted rectangle was sent

    RECT source{8, 8, 100, 100};
    decoderControl->setSourceRect(&source);
    decoderControl->getSourceRect(&got);
    EXPECT_EQ(got.left, 8);
    EXPECT_EQ(typeSamples(), 2u);

    decoderControl->setAspectOverride(0, 16, 9);
    LONG enabled = 1, ax = 0, ay = 0;
    decoderControl->getAspectOverride(&enabled, &ax, &ay);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(ax, 4);
    EXPECT_EQ(ay, 3);
    decoderControl->setAspectOverride(1, 16, 9);
    decoderControl->getAspectOverride(&enabled, &ax, &ay);
    EXPECT_EQ(ax, 16);
    EXPECT_EQ(typeSamples(), 4u);
    const CapturedSample last = sink->samples().back();
    ASSERT_TRUE(last.mediaType.has_value());
    const CMediaType& type = *last.mediaType;
    ASSERT_EQ(type.formattype, FORMAT_VideoInfo2);
    auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
    EXPECT_EQ(vih->dwPictAspectRatioY, 352u * 9 / 16);
    EXPECT_EQ(vih->rcSource.left, 8);
    EXPECT_EQ(vih->rcTarget.right, 352);
}

TEST_F(ControlTest, CurrentFrameIsACopyAndTheCallbackSeesEachFrame) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    callbacks = 0;
    decoderControl->setFrameCallback(countFrame);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    runToEnd();
    EXPECT_GT(callbacks, 10);
    EXPECT_LT(static_cast<size_t>(callbacks), sink->sampleCount());  // not for drained frames

    BYTE* planes[3] = {};
    EXPECT_EQ(decoderControl->getCurrentFrame(planes, nullptr, nullptr, nullptr, nullptr), S_OK);
    ASSERT_TRUE(planes[0] && planes[1] && planes[2]);
    mpeg2::FramePlanes stores = nullptr;
    mpeg2::displayFramePlanes(&stores);
    EXPECT_NE(planes[0], stores[0]);
    EXPECT_EQ(std::memcmp(planes[0], stores[0], 352), 0);
    LONG w = 0, h = 0;
    decoderControl->getCurrentFrame(planes, &w, &h, nullptr, nullptr);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
}

TEST_F(ControlTest, ClosedCaptionsAndPinConnections) {
    EXPECT_EQ(decoderControl->enableClosedCaptions(256), S_OK);
    EXPECT_EQ(decoderControl->enableClosedCaptions(TRUE), S_OK);
    BYTE connected = 1;
    decoderControl->arePinsConnected(&connected);
    EXPECT_EQ(connected, 0);
    source.reset(PushSource::create(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), {}));
    graph->AddFilter(source.get(), L"source");
    graph->AddFilter(decoder.get(), L"decoder");
    ASSERT_EQ(
        graph->ConnectDirect(source->GetPin(0), static_cast<VideoDecoderFilter*>(decoder.get())->GetPin(0), nullptr),
        S_OK);
    decoderControl->arePinsConnected(&connected);
    EXPECT_EQ(connected, 0);  // only "Video In"
}

TEST_F(ControlTest, StillFrameIsRedeliveredAfterADiscontinuityAndAStall) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    std::vector<SourceSample> chunks = elementaryStreamChunks(stream, 4096);
    chunks.front().discontinuity = true;
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), std::move(chunks), MEDIASUBTYPE_RGB32);
    source->setEndOfStreamAtEnd(false);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(source->waitUntilFinished(20000));
    // The graph thread pumps: the timer fires there.
    auto untimed = [&] {
        size_t n = 0;
        for (const CapturedSample& s : sink->samples()) n += !s.hasStart && !s.mediaType;
        return n;
    };
    EXPECT_TRUE(pumpMessagesUntil([&] { return untimed() >= 3; }, 5000)) << untimed();
    ASSERT_EQ(control->Stop(), S_OK);
    const size_t afterStop = sink->sampleCount();
    pumpMessagesFor(300);
    EXPECT_EQ(sink->sampleCount(), afterStop);  // the timer died with the stream
}

}  // namespace
