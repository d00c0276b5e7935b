// The pass-through transform built on CTransformFilter between our source
// and Wine's own Video Renderer and DirectSound renderer: it connects, runs
// to completion, and passes the renderers' seeking upstream.
#include <cstring>

#include "harness/push_source.h"
#include "test_support.h"

namespace {

// 30 seconds leaves room for real-time playback of the 0.4 and 1 second streams.
constexpr DWORD kWait = 30000;

// Each frame is 4 bytes per pixel. The first three bytes vary with x, y and the frame index, so
// frames differ, and the fourth stays 0 from resize. Frames follow each other with no gaps, so 10
// frames of 400000 end at 4000000, the video case's expected duration.
std::vector<SourceSample> videoFrames(int width, int height, int count, REFERENCE_TIME duration) {
    std::vector<SourceSample> frames;
    for (int f = 0; f < count; ++f) {
        SourceSample frame;
        frame.bytes.resize(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &frame.bytes[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = static_cast<uint8_t>(x + f * 8);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(f * 25);
            }
        }
        frame.hasTime = frame.hasStop = true;
        frame.start = f * duration;
        frame.stop = frame.start + duration;
        frame.syncPoint = true;
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::vector<SourceSample> toneChunks(int rate, int chunks, int framesPerChunk) {
    std::vector<SourceSample> samples;
    for (int c = 0; c < chunks; ++c) {
        SourceSample chunk;
        chunk.bytes.resize(static_cast<size_t>(framesPerChunk) * 4);
        for (int i = 0; i < framesPerChunk; ++i) {
            int n = c * framesPerChunk + i;
            // A quiet square wave at rate / 100 Hz on both channels.
            int16_t v = ((n / 50) % 2) ? 2000 : -2000;
            std::memcpy(&chunk.bytes[static_cast<size_t>(i) * 4], &v, 2);
            std::memcpy(&chunk.bytes[static_cast<size_t>(i) * 4 + 2], &v, 2);
        }
        chunk.hasTime = chunk.hasStop = true;
        // Times are in 100 ns units. At 48000 Hz, 4800 frames last 1000000, so 10 chunks end at
        // 10000000, the audio case's duration.
        chunk.start = static_cast<REFERENCE_TIME>(c) * framesPerChunk * 10000000 / rate;
        chunk.stop = static_cast<REFERENCE_TIME>(c + 1) * framesPerChunk * 10000000 / rate;
        chunk.syncPoint = true;
        samples.push_back(std::move(chunk));
    }
    return samples;
}

// Returns the first pin of the given direction with a reference the caller must release. Every
// other pin is released, and the result is null if none is found.
IPin* firstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == direction) return pin;
        pin->Release();
    }
    return nullptr;
}

struct RendererCase {
    const char* what;
    const CLSID* renderer;
    // Factory functions let each run build a fresh type and fresh sample data.
    CMediaType (*type)();
    std::vector<SourceSample> (*samples)();
    LONG count;
    REFERENCE_TIME duration;
};

CMediaType rendererVideoType() { return rgb32VideoType(320, 240, 400000); }
std::vector<SourceSample> rendererVideoFrames() { return videoFrames(320, 240, 10, 400000); }
CMediaType rendererAudioType() { return pcmAudioType(48000, 2); }
std::vector<SourceSample> rendererAudioChunks() { return toneChunks(48000, 10, 4800); }

const RendererCase kRenderers[] = {
    {"Video Renderer", &CLSID_VideoRenderer, rendererVideoType, rendererVideoFrames, 10, 4000000},
    {"DirectSound renderer", &CLSID_DSoundRender, rendererAudioType, rendererAudioChunks, 10, 10000000},
};

class RendererTest : public ComTest, public ::testing::WithParamInterface<RendererCase> {};

TEST_P(RendererTest, TransformConnectsToTheRendererAndRunsToCompletion) {
    const RendererCase& c = GetParam();
    TestTransformLibrary library;
    ASSERT_TRUE(library.load());
    {
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
            S_OK);
        ComPtr<IBaseFilter> renderer;
        ASSERT_EQ(CoCreateInstance(*c.renderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid()),
                  S_OK)
            << c.what << " cannot be created";
        ComPtr<IBaseFilter> transform;
        ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, transform.outVoid()), S_OK);
        ComPtr<IPassThroughStats> stats;
        ASSERT_EQ(transform->QueryInterface(IID_IPassThroughStats, stats.outVoid()), S_OK);
        ComPtr<PushSource> source(PushSource::create(c.type(), c.samples()));
        ASSERT_TRUE(source);

        ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(transform.get(), L"pass-through"), S_OK);
        ASSERT_EQ(graph->AddFilter(renderer.get(), L"renderer"), S_OK);
        ComPtr<IPin> in, out, rendererIn;
        ASSERT_EQ(transform->FindPin(L"In", in.out()), S_OK);
        ASSERT_EQ(transform->FindPin(L"Out", out.out()), S_OK);
        rendererIn.reset(firstPin(renderer.get(), PINDIR_INPUT));
        ASSERT_TRUE(rendererIn);
        // The source connects through the graph, while the renderer is joined directly to our
        // output pin with no intermediate filters and no type given.
        ASSERT_EQ(graph->Connect(source->GetPin(0), in.get()), S_OK);
        ASSERT_EQ(graph->ConnectDirect(out.get(), rendererIn.get(), nullptr), S_OK);

        // The renderer asks upstream for the duration through our output pin.
        ComPtr<IMediaSeeking> seeking;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid()), S_OK);
        LONGLONG duration = 0;
        // The graph's duration comes from the renderer asking upstream through our output pin, so
        // it must equal the source's last stop time.
        EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
        EXPECT_EQ(duration, c.duration);

        ComPtr<IMediaControl> control;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        // Run may return S_FALSE while the graph is still changing state, so any success is
        // accepted.
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        EXPECT_TRUE(waitForCompletion(graph.get(), kWait)) << c.what << " did not complete";
        ASSERT_EQ(control->Stop(), S_OK);

        PassThroughCounts counts{};
        stats->GetCounts(&counts);
        // One receive per sample, a single end of stream, and one start and one stop of streaming
        // are expected.
        EXPECT_EQ(counts.received, c.count);
        EXPECT_EQ(counts.endOfStream, 1);
        EXPECT_EQ(counts.startStreaming, 1);
        EXPECT_EQ(counts.stopStreaming, 1);
        // The source keeps one delivery result per sample, and each must be S_OK.
        std::vector<HRESULT> results = source->deliverResults();
        EXPECT_EQ(results.size(), static_cast<size_t>(c.count));
        for (HRESULT hr : results) EXPECT_EQ(hr, S_OK);
    }
    // S_OK means every object created from the library has been released.
    EXPECT_EQ(library.canUnloadNow(), S_OK) << "leaked objects of the filter library";
}

INSTANTIATE_TEST_SUITE_P(WineRenderers, RendererTest, ::testing::ValuesIn(kRenderers),
                         [](const ::testing::TestParamInfo<RendererCase>& info) {
                             // The names make the two instantiations readable in the test output.
                             return info.param.renderer == &CLSID_VideoRenderer ? "VideoRenderer" : "DirectSound";
                         });

}  // namespace
