// One filter instance at a time owns the process-wide engine: a further one
// is refused by the class factory, so graph building that tries our filter
// again while a graph decodes cannot reset or free what that graph uses.
#include <gtest/gtest.h>

#include "decoder_graph.h"
#include "harness/message_pump.h"
#include "video/filter/video_decoder_filter.h"

namespace {

struct Output {
    size_t frames = 0;
    uint64_t checksum = 1469598103934665603ull;
    bool operator==(const Output&) const = default;
};

Output outputOf(CaptureSink* sink) {
    Output out;
    for (const auto& sample : sink->samples()) {
        if (sample.bytes.empty()) continue;
        ++out.frames;
        for (uint8_t b : sample.bytes) out.checksum = (out.checksum ^ b) * 1099511628211ull;
    }
    return out;
}

class EngineGuardTest : public DecoderGraphTest {
protected:
    // A fresh graph, source, sink and decoder, as the next test would have.
    void startOver() {
        DecoderGraphTest::TearDown();
        DecoderGraphTest::SetUp();
    }
};

TEST_F(EngineGuardTest, ASecondInstanceIsRefusedAndTheFirstDecodesOnUnchanged) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    const CMediaType type = mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3);

    // Alone in the process.
    build(type, elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_YUY2);
    runToEnd();
    const Output alone = outputOf(sink.get());
    ASSERT_EQ(alone.frames, 75u);

    // The first instance is gone: a new one gets the engine. Stopped in the
    // middle of its stream, it is asked for more instances, as a graph
    // rendering another pin would.
    startOver();
    build(type, elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_YUY2);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(sink->waitForSamples(20, 30000));
    sink->blockReceive(true);
    ASSERT_TRUE(sink->waitForBlockedReceive(30000));
    for (int attempt = 0; attempt < 3; ++attempt) {
        HRESULT hr = S_OK;
        CUnknown* second = VideoDecoderFilter::CreateInstance(nullptr, &hr);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(hr, E_VIDEO_DECODER_IN_USE);
    }
    sink->blockReceive(false);
    ASSERT_TRUE(pumpMessagesUntil([&] { return sink->endOfStreamCount() > 0; }, 60000));
    EXPECT_EQ(outputOf(sink.get()), alone) << "the first instance's frames changed";
}

TEST_F(EngineGuardTest, TheEngineIsFreeAgainOnceTheOwnerIsGone) {
    // The fixture's decoder owns the engine until it is released.
    HRESULT hr = S_OK;
    EXPECT_EQ(VideoDecoderFilter::CreateInstance(nullptr, &hr), nullptr);
    EXPECT_EQ(hr, E_VIDEO_DECODER_IN_USE);
    decoderControl.reset();
    decoder.reset();
    hr = S_OK;
    CUnknown* next = VideoDecoderFilter::CreateInstance(nullptr, &hr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(hr, S_OK);
    next->NonDelegatingAddRef();
    next->NonDelegatingRelease();
    // Released, it leaves the engine to the next one again.
    CUnknown* after = VideoDecoderFilter::CreateInstance(nullptr, &hr);
    ASSERT_NE(after, nullptr);
    after->NonDelegatingAddRef();
    after->NonDelegatingRelease();
}

}  // namespace
