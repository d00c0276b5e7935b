// One filter instance at a time owns the process-wide engine: while it
// streams a further one is refused by the class factory, so graph building
// that tries our filter again while a graph decodes cannot reset or free what
// that graph uses; a stopped owner gives way to a newer instance.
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

TEST_F(EngineGuardTest, AStoppedOwnerGivesWayAndItsLaterEndLeavesTheNewOwnerAlone) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    const CMediaType type = mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3);
    build(type, elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_YUY2);
    runToEnd();
    const Output alone = outputOf(sink.get());
    ASSERT_EQ(alone.frames, 75u);

    // A player's last graph can linger, stopped, while it builds the next:
    // the lingering instance must neither keep the engine from the next one
    // nor close it under the next one when it finally goes.
    ASSERT_EQ(control->Stop(), S_OK);
    ComPtr<IBaseFilter> lingering(decoder.get());
    lingering->AddRef();
    startOver();
    build(type, elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_YUY2);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(sink->waitForSamples(20, 30000));
    lingering.reset();
    ASSERT_TRUE(pumpMessagesUntil([&] { return sink->endOfStreamCount() > 0; }, 60000));
    EXPECT_EQ(outputOf(sink.get()), alone) << "the newer instance's frames changed";
}

}  // namespace
