// The filter plays in Wine's Filter Graph Manager into the DirectSound
// renderer from start to end of stream, with a seek and a flush on the way.
#include "audio_test_support.h"
#include "harness/message_pump.h"

namespace {

// Returns the first input pin with the reference Next gave it, for the caller to own, and releases
// every other pin; it returns null when enumeration fails or there is no input pin.
IPin* firstInputPin(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == PINDIR_INPUT) return pin;
        pin->Release();
    }
    return nullptr;
}

class DirectSoundTest : public ComTest {};

TEST_F(DirectSoundTest, PlaysToTheEndWithASeekAndAFlush) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ac3_tone_stereo.ac3", stream);
    // Half a frame (1536 bytes, 32 ms) per sample, each with its time.
    constexpr size_t kChunk = 768;
    // 160000 units of 100 ns make 16 ms, half of the frame's 32 ms, to match a 768-byte chunk.
    constexpr REFERENCE_TIME kFrame = 160000;
    std::vector<SourceSample> samples = elementaryStreamChunks(stream, kChunk);
    // Timestamps are contiguous; chunk 3, for example, runs from 480000 to 640000.
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i].hasTime = samples[i].hasStop = true;
        samples[i].start = static_cast<REFERENCE_TIME>(i) * kFrame;
        samples[i].stop = samples[i].start + kFrame;
        samples[i].syncPoint = true;
    }
    // The library sits outside the inner block, so every graph object is released at its end,
    // before canUnloadNow is checked.
    AudioFilterLibrary library;
    ASSERT_TRUE(library.load());
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
            S_OK);
        ComPtr<IBaseFilter> renderer;
        ASSERT_EQ(
            CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid()),
            S_OK);
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, filter.outVoid()), S_OK);
        ComPtr<PushSource> source(PushSource::create(ac3InputType(false, 48000), std::move(samples)));
        ASSERT_TRUE(source);
        // Asks the source for a flush at sample 40, before the 60 deliveries waited for below.
        source->schedule({40, PushSource::Command::Flush});
        ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(filter.get(), kAudioDecoderName), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer.get(), L"renderer"), S_OK);
        ComPtr<IPin> in, out, rendererIn;
        ASSERT_EQ(filter->FindPin(L"In", in.out()), S_OK);
        ASSERT_EQ(filter->FindPin(L"Out", out.out()), S_OK);
        // The renderer's pin is found by direction rather than by name.
        rendererIn.reset(firstInputPin(renderer.get()));
        ASSERT_TRUE(rendererIn);
        ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), in.get(), nullptr), S_OK);
        ASSERT_EQ(graph->ConnectDirect(out.get(), rendererIn.get(), nullptr), S_OK);

        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid()), S_OK);
        LONGLONG duration = 0;
        // The duration query goes through the graph and the filter's output pin to the source;
        // e.g. 768000 bytes make 1000 whole chunks, or 160,000,000.
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK) << "seeking passes upstream through our output pin";
        EXPECT_EQ(duration, static_cast<LONGLONG>(stream.size() / kChunk) * kFrame);

        ComPtr<IMediaControl> control;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        // The test waits (for up to 30 s) until 60 samples are delivered, so the seek lands in the
        // middle of the stream.
        ASSERT_TRUE(source->waitForDelivered(60, 30000));
        // The target is the start of chunk 100, at 16,000,000 (1.6 s).
        LONGLONG target = 100 * kFrame;
        ASSERT_EQ(seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
        EXPECT_TRUE(waitForCompletion(graph.get(), 60000)) << "no EC_COMPLETE after the seek";
        ASSERT_EQ(control->Stop(), S_OK);
        EXPECT_EQ(source->position(), target);
        std::vector<HRESULT> results = source->deliverResults();
        size_t failed = 0;
        for (HRESULT hr : results) failed += FAILED(hr) ? 1 : 0;
        // Only samples caught by the seek's flush may be refused.
        EXPECT_LE(failed, 2u);
        // Expected are at least the 60 samples delivered before the seek plus every chunk from 100
        // to the end.
        EXPECT_GE(results.size(), 60u + (stream.size() / kChunk - 100));
    }
    EXPECT_EQ(library.canUnloadNow(), S_OK) << "leaked objects of the filter library";
}

}  // namespace
