// dvd_graph_bench VIDEO_TS [PASSES [TITLE]]: the whole DVD graph at full
// speed, DVD Navigator -> QuintaroVideo (with the navigator's subpictures on
// its "Subpicture In" pin, subtitle stream 0 shown) and QuintaroAudio -> null
// renderers, no clock. Each pass builds the graph anew, plays the title from
// its start to the end of both streams (the title must end the disc's play,
// as the corpus's title 2 does) and prints its frames and time; then the
// best and the median pass. The filters must be registered in the prefix
// (tools/bench-dvd-graph).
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
#include "platform/dvd_navigator/navigator_identity.h"
#include "test_support.h"
#include "video/filter/video_decoder_identity.h"

namespace {

IPin* pinNamed(IBaseFilter* filter, const wchar_t* name) {
    IPin* found = nullptr;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
    for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_INFO info{};
        if (SUCCEEDED(pin->QueryPinInfo(&info))) {
            if (info.pFilter) info.pFilter->Release();
            if (wcscmp(info.achName, name) == 0) {
                found = pin;
                continue;
            }
        }
        pin->Release();
    }
    return found;
}

struct Pass {
    double seconds = 0, cpuSeconds = 0;
    size_t frames = 0, audioSamples = 0;
    bool ok = false, subtitles = false;
};

bool link(IGraphBuilder* graph, IBaseFilter* from, const wchar_t* out, IBaseFilter* to, const wchar_t* in) {
    ComPtr<IPin> a(pinNamed(from, out)), b(pinNamed(to, in));
    return a && b && SUCCEEDED(graph->ConnectDirect(a.get(), b.get(), nullptr));
}

bool create(const CLSID& id, ComPtr<IBaseFilter>& filter) {
    return SUCCEEDED(CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.outVoid()));
}

Pass runOnce(const wchar_t* folder, ULONG title) {
    Pass pass;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> navigator, video, audio;
    ComPtr<IDvdControl2> dvd;
    if (FAILED(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid())) ||
        !create(CLSID_DvdNavigatorStandIn, navigator) || !create(CLSID_VideoDecoderFilter, video) ||
        !create(CLSID_AudioDecoderFilter, audio) ||
        FAILED(navigator->QueryInterface(IID_IDvdControl2, dvd.outVoid()))) {
        std::fprintf(stderr, "dvd_graph_bench: cannot create the navigator or the decoders (registered?)\n");
        return pass;
    }
    if (FAILED(dvd->SetDVDDirectory(folder))) {
        std::fprintf(stderr, "dvd_graph_bench: the navigator refuses the folder\n");
        return pass;
    }
    dvd->SetOption(DVD_ResetOnStop, FALSE);
    ComPtr<CaptureSink> videoSink(CaptureSink::create()), audioSink(CaptureSink::create());
    videoSink->acceptOnly(MEDIATYPE_Video);
    videoSink->keepBytes(false);
    audioSink->acceptOnly(MEDIATYPE_Audio);
    audioSink->keepBytes(false);
    graph->AddFilter(navigator.get(), kDvdNavigatorName);
    graph->AddFilter(video.get(), nullptr);
    graph->AddFilter(audio.get(), nullptr);
    graph->AddFilter(videoSink.get(), L"Video sink");
    graph->AddFilter(audioSink.get(), L"Audio sink");
    ComPtr<IPin> videoOut(pinNamed(video.get(), L"Video Out")), audioOut(pinNamed(audio.get(), L"Audio Out"));
    if (!link(graph.get(), navigator.get(), kVideoPinName, video.get(), L"Video In") ||
        !link(graph.get(), navigator.get(), kSubpicturePinName, video.get(), L"Subpicture In") ||
        !link(graph.get(), navigator.get(), kAudioPinName, audio.get(), L"Audio In") || !videoOut || !audioOut ||
        FAILED(graph->Connect(videoOut.get(), videoSink->pin())) ||
        FAILED(graph->Connect(audioOut.get(), audioSink->pin()))) {
        std::fprintf(stderr, "dvd_graph_bench: cannot build the graph\n");
        return pass;
    }
    // The title from its start with its first subtitle stream shown, as a
    // viewer who turned subtitles on sees it.
    if (FAILED(dvd->PlayTitle(title, DVD_CMD_FLAG_None, nullptr))) {
        std::fprintf(stderr, "dvd_graph_bench: the navigator refuses title %lu\n", title);
        return pass;
    }
    pass.subtitles = SUCCEEDED(dvd->SelectSubpictureStream(0, DVD_CMD_FLAG_None, nullptr)) &&
                     SUCCEEDED(dvd->SetSubpictureState(TRUE, DVD_CMD_FLAG_None, nullptr));
    ComPtr<IMediaFilter> timing;
    graph->QueryInterface(IID_IMediaFilter, timing.outVoid());
    timing->SetSyncSource(nullptr);
    ComPtr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, control.outVoid());
    ComPtr<IMediaEvent> events;
    graph->QueryInterface(IID_IMediaEvent, events.outVoid());

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    const double cpuBegin = processCpuSeconds();
    QueryPerformanceCounter(&begin);
    control->Run();
    // The graph's completion (both sinks at their end) rather than the
    // sinks' own waits: those wake this thread for every sample.
    long code = 0;
    pass.ok = SUCCEEDED(events->WaitForCompletion(120000, &code)) && code == EC_COMPLETE &&
              videoSink->endOfStreamCount() > 0 && audioSink->endOfStreamCount() > 0;
    QueryPerformanceCounter(&end);
    pass.cpuSeconds = processCpuSeconds() - cpuBegin;
    control->Stop();
    pass.seconds = double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
    pass.frames = videoSink->sampleCount();
    pass.audioSamples = audioSink->sampleCount();
    // Pictures missing in the middle show as a gap in the frame times.
    REFERENCE_TIME last = -1, step = 0;
    for (const CapturedSample& f : videoSink->samples()) {
        if (!f.hasStart) continue;
        if (last >= 0 && step > 0 && f.start - last > step * 3 / 2)
            std::fprintf(stderr, "dvd_graph_bench: no picture between %.3f s and %.3f s\n", last / 1e7, f.start / 1e7);
        if (last >= 0 && (step == 0 || f.start - last < step) && f.start > last) step = f.start - last;
        last = f.start;
    }
    return pass;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: dvd_graph_bench VIDEO_TS [PASSES [TITLE]]\n");
        return 2;
    }
    const int passes = argc > 2 ? std::max(1, _wtoi(argv[2])) : 5;
    const ULONG title = argc > 3 ? ULONG(_wtoi(argv[3])) : 1;
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<Pass> done;
    for (int i = 0; i < passes; ++i) {
        Pass pass = runOnce(argv[1], title);
        if (!pass.ok) {
            // A title whose course leads on to a menu never ends.
            std::fprintf(stderr, "dvd_graph_bench: pass %d did not reach the end of the disc\n", i + 1);
            return 1;
        }
        std::printf("pass %d: %zu frames, %zu audio buffers, %.3f s (%.3f s of processor time), %.0f frames/s\n", i + 1,
                    pass.frames, pass.audioSamples, pass.seconds, pass.cpuSeconds, double(pass.frames) / pass.seconds);
        done.push_back(pass);
    }
    for (const Pass& p : done)
        if (p.frames != done.front().frames) {
            std::fprintf(stderr, "dvd_graph_bench: the passes delivered different frame counts\n");
            return 1;
        }
    std::sort(done.begin(), done.end(), [](const Pass& a, const Pass& b) { return a.seconds < b.seconds; });
    const Pass& best = done.front();
    const Pass& median = done[done.size() / 2];
    std::printf("frames: %zu\n", best.frames);
    std::printf("subtitles: %s\n", best.subtitles ? "shown" : "none (the title has no subtitle stream)");
    std::printf("best: %.0f frames/s (%.3f s, %.3f s of processor time, %.0f frames per processor second)\n",
                double(best.frames) / best.seconds, best.seconds, best.cpuSeconds,
                double(best.frames) / best.cpuSeconds);
    std::printf("median: %.0f frames/s (%.3f s, %.3f s of processor time)\n", double(median.frames) / median.seconds,
                median.seconds, median.cpuSeconds);
    CoUninitialize();
    return 0;
}
