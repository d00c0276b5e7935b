// file_graph_bench FILE [PASSES [video|audio]]: the MPEG-2 file graph at full speed, File
// Source (Async) -> MPEG-2 Splitter -> both decoders -> null renderers, no
// clock (or one of the two chains alone). Prints the frames, the decoded audio and the best pass's frames per
// second. The filters must be registered in the prefix (tools/bench-file-graph).
#include <windows.h>
#include <dshow.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <vector>

#include "audio/filter/audio_decoder_identity.h"
#include "harness/capture_sink.h"
#include "player/engines/bench/process_time.h"
#include "platform/mpeg2_splitter/mpeg2_splitter_identity.h"
#include "test_support.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// Returns a pin whose reference the caller owns, or null. Given a name, FindPin alone decides and
// the direction is not checked. Without a name, the first pin of the wanted direction in
// enumeration order is returned, and every other pin visited is released.
IPin* pinOf(IBaseFilter* filter, PIN_DIRECTION wanted, const wchar_t* name = nullptr) {
    IPin* pin = nullptr;
    if (name) {
        filter->FindPin(name, &pin);
        return pin;
    }
    ComPtr<IEnumPins> pins;
    filter->EnumPins(pins.out());
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION direction;
        pin->QueryDirection(&direction);
        if (direction == wanted) return pin;
        pin->Release();
    }
    return nullptr;
}

// ok stays false until a pass reaches completion, and wmain stops at the first pass that is not
// ok.
struct Pass {
    double seconds = 0, cpuSeconds = 0;
    double openSeconds = 0;  // connecting the source to the splitter: its look at the file
    size_t frames = 0, audioSamples = 0;
    bool ok = false;
};

// Splitter pin -> decoder -> null sink.
bool chain(IGraphBuilder* graph, IBaseFilter* splitter, const wchar_t* pinName, const CLSID& decoderClass,
           ComPtr<IBaseFilter>& decoder, ComPtr<CaptureSink>& sink, const GUID& major) {
    // decoder and sink are out-parameters, so they stay alive in runOnce's scope until the graph
    // has run and been stopped.
    if (FAILED(CoCreateInstance(decoderClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, decoder.outVoid())))
        return false;
    sink.reset(CaptureSink::create());
    sink->acceptOnly(major);
    sink->keepBytes(false);
    graph->AddFilter(decoder.get(), nullptr);
    graph->AddFilter(sink.get(), nullptr);
    // The splitter's output is found by its name, Video or Audio; the decoder's pins are found by
    // direction, its first input and its first output.
    ComPtr<IPin> out(pinOf(splitter, PINDIR_OUTPUT, pinName)), in(pinOf(decoder.get(), PINDIR_INPUT)),
        decoded(pinOf(decoder.get(), PINDIR_OUTPUT));
    // ConnectDirect with no media type links each pair without inserting other filters; a missing
    // pin or a failed link fails the whole chain.
    return out && in && decoded && SUCCEEDED(graph->ConnectDirect(out.get(), in.get(), nullptr)) &&
           SUCCEEDED(graph->ConnectDirect(decoded.get(), sink->pin(), nullptr));
}

// Each pass builds a fresh graph, so nothing carries over between passes; any early return leaves
// ok false, and wmain counts that as a failed pass.
Pass runOnce(const wchar_t* file, bool withVideo, bool withAudio) {
    Pass pass;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source, splitter, video, audio;
    ComPtr<CaptureSink> videoSink, audioSink;
    ComPtr<IFileSourceFilter> load;
    // The file is loaded into the reader before the splitter is created, and any failure in this
    // sequence ends the pass.
    if (FAILED(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid())) ||
        FAILED(CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.outVoid())) ||
        FAILED(source->QueryInterface(IID_IFileSourceFilter, load.outVoid())) || FAILED(load->Load(file, nullptr)) ||
        FAILED(CoCreateInstance(kMpeg2SplitterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                splitter.outVoid()))) {
        std::fprintf(stderr, "file_graph_bench: cannot create the source or the splitter\n");
        return pass;
    }
    graph->AddFilter(source.get(), L"Reader");
    graph->AddFilter(splitter.get(), nullptr);
    ComPtr<IPin> out(pinOf(source.get(), PINDIR_OUTPUT)), in(pinOf(splitter.get(), PINDIR_INPUT));
    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    // Only the source-to-splitter connection is timed as openSeconds; begin and end are then
    // reused to time the run.
    QueryPerformanceCounter(&begin);
    const bool opened = out && in && SUCCEEDED(graph->ConnectDirect(out.get(), in.get(), nullptr));
    QueryPerformanceCounter(&end);
    pass.openSeconds = double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
    // With video alone or audio alone, the other chain is never built and its sink stays null; the
    // checks after the run skip it.
    if (!opened ||
        (withVideo &&
         !chain(graph.get(), splitter.get(), L"Video", CLSID_VideoDecoderFilter, video, videoSink, MEDIATYPE_Video)) ||
        (withAudio &&
         !chain(graph.get(), splitter.get(), L"Audio", CLSID_AudioDecoderFilter, audio, audioSink, MEDIATYPE_Audio))) {
        std::fprintf(stderr, "file_graph_bench: cannot build the graph\n");
        return pass;
    }
    ComPtr<IMediaFilter> timing;
    graph->QueryInterface(IID_IMediaFilter, timing.outVoid());
    // With no sync source, samples are not held back to a clock, so the run measures how fast the
    // filters process the file rather than its playing time.
    timing->SetSyncSource(nullptr);
    ComPtr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, control.outVoid());

    const double cpuBegin = processCpuSeconds();
    QueryPerformanceCounter(&begin);
    control->Run();
    // The graph's completion, as a player waits for it: waiting on the sinks
    // would wake this thread at every sample, a server round trip each.
    ComPtr<IMediaEvent> events;
    graph->QueryInterface(IID_IMediaEvent, events.outVoid());
    long code = 0;
    // The wait lasts at most 600000 ms, which is ten minutes. The pass counts only when the graph
    // reports EC_COMPLETE and each sink that was built has already seen its end of stream, which
    // is checked with a wait of 0.
    pass.ok = events && events->WaitForCompletion(600000, &code) == S_OK && code == EC_COMPLETE &&
              (!withVideo || videoSink->waitForEndOfStream(0)) && (!withAudio || audioSink->waitForEndOfStream(0));
    QueryPerformanceCounter(&end);
    pass.cpuSeconds = processCpuSeconds() - cpuBegin;
    control->Stop();
    pass.seconds = double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
    // A chain that was not built reports 0 frames or 0 audio buffers.
    pass.frames = withVideo ? videoSink->sampleCount() : 0;
    pass.audioSamples = withAudio ? audioSink->sampleCount() : 0;
    return pass;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: file_graph_bench FILE [PASSES]\n");
        return 2;
    }
    // No lower bound is applied: a PASSES of 0, or a word that _wtoi reads as 0, runs no pass and
    // leaves best at its defaults and both lists empty.
    const int passes = argc > 2 ? _wtoi(argv[2]) : 3;
    // A third argument of audio drops the video chain, and video drops the audio chain; any other
    // word keeps both.
    const bool withVideo = argc <= 3 || wcscmp(argv[3], L"audio") != 0;
    const bool withAudio = argc <= 3 || wcscmp(argv[3], L"video") != 0;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Pass best;
    std::vector<double> seconds, openings;
    for (int i = 0; i < passes; ++i) {
        Pass pass = runOnce(argv[1], withVideo, withAudio);
        if (!pass.ok) {
            std::fprintf(stderr, "file_graph_bench: pass %d did not reach the end\n", i + 1);
            return 1;
        }
        std::printf(
            "pass %d: %zu frames, %zu audio buffers, %.3f s (%.3f s of processor time), %.0f frames/s; splitter "
            "opened in %.1f ms\n",
            i + 1, pass.frames, pass.audioSamples, pass.seconds, pass.cpuSeconds, double(pass.frames) / pass.seconds,
            pass.openSeconds * 1000);
        // best starts out not ok, so the first good pass always becomes best, and a later pass
        // replaces it only when it is faster.
        if (!best.ok || pass.seconds < best.seconds) best = pass;
        seconds.push_back(pass.seconds);
        openings.push_back(pass.openSeconds);
    }
    // The two lists are sorted separately, so each median is its list's middle element. With 3
    // passes that is index 1, and with 4 passes index 2, the upper of the two middle values.
    std::sort(seconds.begin(), seconds.end());
    std::sort(openings.begin(), openings.end());
    // The median rate divides the best pass's frame count by the median pass time.
    std::printf("best: %.0f frames/s (%zu frames in %.3f s, %.0f frames per processor second), median %.0f frames/s\n",
                double(best.frames) / best.seconds, best.frames, best.seconds, double(best.frames) / best.cpuSeconds,
                seconds.empty() ? 0.0 : double(best.frames) / seconds[seconds.size() / 2]);
    // The opening time is printed as the median, followed by the smallest and the largest from the
    // sorted list.
    if (!openings.empty())
        std::printf("splitter opened in %.1f ms (median; %.1f-%.1f ms)\n", openings[openings.size() / 2] * 1000,
                    openings.front() * 1000, openings.back() * 1000);
    CoUninitialize();
    return 0;
}
