// The MPEG-2 Splitter under Wine: registration, RenderFile of program
// streams through it and both decoders, frame counts against ffmpeg's
// decode, stream selection and seeking.

#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <mmreg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/filter/audio_decoder_identity.h"
#include "harness/capture_sink.h"
#include "harness/registry_checks.h"
#include "platform/mpeg2_splitter/mpeg2_splitter_identity.h"
#include "test_support.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// Prefixes the path with QUINTARO_BUILD, or with "." when that variable is unset.
std::string buildPath(const char* relative) {
    const char* build = std::getenv("QUINTARO_BUILD");
    return std::string(build ? build : ".") + "/" + relative;
}

// Widens each byte to a wchar_t, so only ASCII text survives unchanged.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Reads QUINTARO_MEDIA with no null check. It relies on the fixture's SetUp having skipped the
// test when the corpus is not configured.
std::wstring mediaPath(const char* name) { return wide(std::string(std::getenv("QUINTARO_MEDIA")) + "/" + name); }

// Loads a library from the build tree, calls its no-argument export and unloads it again. Returns
// E_FAIL when the library won't load and E_NOTIMPL when the export is missing.
HRESULT callExport(const char* library, const char* name) {
    HMODULE module = LoadLibraryW(wide(buildPath(library)).c_str());
    if (!module) return E_FAIL;
    auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    const HRESULT hr = f ? f() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}

// Registers the splitter and then both decoders. The && stops at the first registration that does
// not return S_OK.
bool registerFilters() {
    return callExport("platform/mpeg2_splitter/Mpeg2Splitter.ax", "DllRegisterServer") == S_OK &&
           callExport("video/filter/QuintaroVideo.ax", "DllRegisterServer") == S_OK &&
           callExport("audio/filter/QuintaroAudio.ax", "DllRegisterServer") == S_OK;
}

// QueryFilterInfo hands back a graph reference, which is released here. Returns an empty name when
// the query fails.
std::wstring filterName(IBaseFilter* filter) {
    FILTER_INFO info{};
    if (FAILED(filter->QueryFilterInfo(&info))) return {};
    if (info.pGraph) info.pGraph->Release();
    return info.achName;
}

// Gives GUID_NULL when GetClassID fails, so a comparison against a real CLSID is false.
CLSID filterClass(IBaseFilter* filter) {
    CLSID clsid = GUID_NULL;
    filter->GetClassID(&clsid);
    return clsid;
}

IPin* findPin(IBaseFilter* filter, const wchar_t* name) {
    IPin* pin = nullptr;
    filter->FindPin(name, &pin);
    return pin;
}

// Releases every pin of the other direction. The first match is returned with its reference, which
// the caller owns.
IPin* firstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.out()))) return nullptr;
    for (IPin* pin = nullptr; pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION d;
        pin->QueryDirection(&d);
        if (d == direction) return pin;
        pin->Release();
    }
    return nullptr;
}

// The filter downstream of `pin`, or null.
IBaseFilter* downstreamOf(IPin* pin) {
    // The filter reference in PIN_INFO is passed on to the caller, who owns it.
    ComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.out()))) return nullptr;
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    return info.pFilter;
}

// Returns the first filter of that class, holding the reference Next gave it. Every other filter
// is released.
IBaseFilter* findByClass(IGraphBuilder* graph, const CLSID& clsid) {
    ComPtr<IEnumFilters> filters;
    graph->EnumFilters(filters.out());
    for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK;) {
        if (filterClass(f) == clsid) return f;
        f->Release();
    }
    return nullptr;
}

// ffmpeg's decode of the program's video: its frame count.
long referenceFrames(const char* yuv, int width, int height) {
    // A planar 4:2:0 frame is width*height*3/2 bytes: 720x576 gives 622080 bytes per frame.
    // Returns -1 when the file can't be read.
    std::vector<uint8_t> bytes;
    if (!readCorpusFile(yuv, bytes)) return -1;
    return long(bytes.size() / (size_t(width) * height * 3 / 2));
}

// A hand-made graph: File Source (Async) -> splitter, each wanted output into
// its decoder and a capturing sink, without a clock.
struct SplitGraph {
    // Every filter and sink of the graph is held here, so it all stays alive while the graph runs.
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> source, splitter, video, audio;
    ComPtr<CaptureSink> videoSink, audioSink, rawSink;

    // rawVideo: the splitter's video pin straight into rawSink instead of the decoder.
    bool build(const wchar_t* file, bool withVideo, bool withAudio, bool rawVideo = false) {
        // Each step returns false on failure, so a failed build leaves the test free to ASSERT on
        // the result.
        if (FAILED(
                CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid())))
            return false;
        if (FAILED(
                CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.outVoid())))
            return false;
        ComPtr<IFileSourceFilter> load;
        if (FAILED(source->QueryInterface(IID_IFileSourceFilter, load.outVoid())) || FAILED(load->Load(file, nullptr)))
            return false;
        if (FAILED(CoCreateInstance(kMpeg2SplitterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    splitter.outVoid())))
            return false;
        graph->AddFilter(source.get(), L"Reader");
        graph->AddFilter(splitter.get(), L"MPEG-2 Splitter");
        // The source's first output pin is connected straight to the splitter's "Input", so no
        // other splitter can be chosen.
        ComPtr<IPin> out(firstPin(source.get(), PINDIR_OUTPUT)), in(findPin(splitter.get(), L"Input"));
        if (!out || !in || FAILED(graph->ConnectDirect(out.get(), in.get(), nullptr))) return false;
        // The raw sink takes only MPEG-2 video, so connecting it also checks the subtype the Video
        // pin offers.
        if (rawVideo) {
            rawSink.reset(CaptureSink::create());
            rawSink->acceptOnly(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
            graph->AddFilter(rawSink.get(), L"Raw video sink");
            ComPtr<IPin> video(findPin(splitter.get(), L"Video"));
            if (!video || FAILED(graph->ConnectDirect(video.get(), rawSink->pin(), nullptr))) return false;
        }
        // With rawVideo the video decoder is not built, even when withVideo is set.
        if (withVideo && !rawVideo && !chain(L"Video", CLSID_VideoDecoderFilter, video, videoSink, MEDIATYPE_Video))
            return false;
        if (withAudio && !chain(L"Audio", CLSID_AudioDecoderFilter, audio, audioSink, MEDIATYPE_Audio)) return false;
        // The build fails when the graph has no IMediaFilter or will not drop its reference clock.
        ComPtr<IMediaFilter> timing;
        graph->QueryInterface(IID_IMediaFilter, timing.outVoid());
        return timing && SUCCEEDED(timing->SetSyncSource(nullptr));
    }

    // Adds the decoder and a sink that accepts only the given major type. Connects the splitter
    // pin to the decoder's first input, then the decoder's first output to the sink. The EXPECTs
    // name the step that failed.
    bool chain(const wchar_t* pinName, const CLSID& decoderClsid, ComPtr<IBaseFilter>& decoder,
               ComPtr<CaptureSink>& sink, const GUID& major) {
        const HRESULT created =
            CoCreateInstance(decoderClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, decoder.outVoid());
        EXPECT_HRESULT_SUCCEEDED(created);
        if (FAILED(created)) return false;
        sink.reset(CaptureSink::create());
        sink->acceptOnly(major);
        graph->AddFilter(decoder.get(), pinName);
        graph->AddFilter(sink.get(), pinName == std::wstring(L"Video") ? L"Video sink" : L"Audio sink");
        ComPtr<IPin> out(findPin(splitter.get(), pinName));
        // The first input pin: the video decoder's "Video In".
        ComPtr<IPin> in(firstPin(decoder.get(), PINDIR_INPUT));
        ComPtr<IPin> decoded(firstPin(decoder.get(), PINDIR_OUTPUT));
        EXPECT_TRUE(out && in && decoded) << bool(out) << bool(in) << bool(decoded);
        if (!out || !in || !decoded) return false;
        HRESULT hr = graph->ConnectDirect(out.get(), in.get(), nullptr);
        if (SUCCEEDED(hr)) hr = graph->ConnectDirect(decoded.get(), sink->pin(), nullptr);
        EXPECT_HRESULT_SUCCEEDED(hr) << "connecting " << (major == MEDIATYPE_Video ? "video" : "audio");
        return SUCCEEDED(hr);
    }

    // Neither run nor stop checks the interface query; both assume build succeeded.
    HRESULT run() {
        ComPtr<IMediaControl> control;
        graph->QueryInterface(IID_IMediaControl, control.outVoid());
        return control->Run();
    }
    void stop() {
        ComPtr<IMediaControl> control;
        graph->QueryInterface(IID_IMediaControl, control.outVoid());
        control->Stop();
    }
    // Seeks the running graph while the raw sink holds a sample, lets it run
    // to its end and stops it. True when the seek was taken and the end came.
    bool seekHeldAndRunOut(LONGLONG position) {
        ComPtr<IMediaSeeking> seeking;
        if (FAILED(graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid())) ||
            FAILED(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning)))
            return false;
        // Unblocking after the seek lets the held sample, the flush and the new segment through.
        // The sink then gets 30 s to reach its end.
        rawSink->blockReceive(false);
        const bool ended = rawSink->waitForEndOfStream(30000);
        stop();
        return ended;
    }
};

// Zero crossings per second of the first channel of 16-bit PCM, after the
// first `skip` seconds.
double toneFrequency(CaptureSink* sink, double skip = 0.1) {
    // Takes the rate and channel count from the sink's connection type. It keeps every channels-th
    // 16-bit value, which is the first channel of interleaved frames. Halving the sign changes per
    // second gives the frequency: at 48000 Hz with skip 0.1, counting starts at value 4800, and a
    // 440 Hz tone makes about 880 changes a second, so 440.
    AM_MEDIA_TYPE type{};
    if (FAILED(sink->pin()->ConnectionMediaType(&type))) return 0;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    const int channels = wave->nChannels, rate = int(wave->nSamplesPerSec);
    FreeMediaType(type);
    std::vector<int16_t> pcm;
    for (const CapturedSample& s : sink->samples()) {
        const auto* p = reinterpret_cast<const int16_t*>(s.bytes.data());
        // The bound i + channels <= values drops a trailing partial frame.
        for (size_t i = 0; i + size_t(channels) <= s.bytes.size() / 2; i += size_t(channels)) pcm.push_back(p[i]);
    }
    const size_t from = size_t(rate * skip);
    // Less than half a second of sound after the skip gives 0, which no tone check will accept.
    if (pcm.size() <= from + size_t(rate / 2)) return 0;
    size_t crossings = 0;
    // Zero counts as non-negative, so only a crossing between the two signs is counted.
    for (size_t i = from + 1; i < pcm.size(); ++i) crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
    return double(crossings) / 2 / (double(pcm.size() - from) / rate);
}

// Skips the test when the corpus is missing. Otherwise registers all three libraries before each
// test, so the registry checks and RenderFile see current entries.
class SplitterGraphTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
        ASSERT_TRUE(registerFilters());
    }
};

}  // namespace

// Checks the CLSID key's default value, the extension keys for .vob and .m2v (subtype and source
// filter, compared without case), and that the mapper ranks the splitter first.
TEST_F(SplitterGraphTest, RegisteredForProgramStreamsAboveWinesSplitter) {
    const std::wstring clsid = harness::guidText(kMpeg2SplitterClsid);
    std::wstring value;
    EXPECT_TRUE(harness::readString(L"CLSID\\" + clsid, L"", value));
    EXPECT_EQ(value, L"MPEG-2 Splitter");
    const struct {
        const wchar_t* extension;
        const GUID* subtype;
    } extensions[] = {{L".vob", &kSubtypeMpeg2Program}, {L".m2v", &kSubtypeMpeg2Video}};
    for (const auto& e : extensions) {
        const std::wstring key = std::wstring(L"Media Type\\Extensions\\") + e.extension;
        ASSERT_TRUE(harness::readString(key, L"Subtype", value)) << e.extension;
        EXPECT_EQ(_wcsicmp(value.c_str(), harness::guidText(*e.subtype).c_str()), 0) << e.extension;
        ASSERT_TRUE(harness::readString(key, L"Source Filter", value));
        EXPECT_EQ(_wcsicmp(value.c_str(), harness::guidText(CLSID_AsyncReader).c_str()), 0);
    }
    // The mapper lists it first of the program stream's splitters.
    ComPtr<IFilterMapper2> mapper;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.outVoid()));
    GUID types[2] = {MEDIATYPE_Stream, kSubtypeMpeg2Program};
    ComPtr<IEnumMoniker> found;
    // Not an exact match, merit above MERIT_DO_NOT_USE, an input pin of the one type pair given,
    // and no output requirement.
    ASSERT_HRESULT_SUCCEEDED(mapper->EnumMatchingFilters(found.out(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1, types,
                                                         nullptr, nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr));
    IMoniker* first = nullptr;
    // The first moniker the mapper returns must be this splitter.
    ASSERT_EQ(found->Next(1, &first, nullptr), S_OK);
    ComPtr<IMoniker> moniker(first);
    ComPtr<IPropertyBag> bag;
    ASSERT_HRESULT_SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid()));
    VARIANT name;
    VariantInit(&name);
    ASSERT_HRESULT_SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr));
    EXPECT_STREQ(name.bstrVal, L"MPEG-2 Splitter");
    VariantClear(&name);
}

// By extension (".vob") and, under a name Wine maps to no type, by the pack
// header's check bytes.
class RenderProgramStream : public SplitterGraphTest, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(RenderProgramStream, RunsThroughTheSplitterAndBothDecoders) {
    std::wstring file = mediaPath("dvd_program.vob");
    // For .mpg and .bin the file is copied to the temp folder under that name. The splitter then
    // has to be found from the file's own bytes.
    if (std::wstring(GetParam()) != L".vob") {
        wchar_t folder[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        const std::wstring copy = std::wstring(folder) + L"splitter_program" + GetParam();
        ASSERT_TRUE(CopyFileW(file.c_str(), copy.c_str(), FALSE));
        file = copy;
    }
    ComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()));
    const HRESULT rendered = graph->RenderFile(file.c_str(), nullptr);
    ASSERT_HRESULT_SUCCEEDED(rendered);

    ComPtr<IBaseFilter> splitter(findByClass(graph.get(), kMpeg2SplitterClsid));
    ASSERT_TRUE(splitter) << "the graph holds no MPEG-2 Splitter";
    ComPtr<IPin> videoOut(findPin(splitter.get(), L"Video")), audioOut(findPin(splitter.get(), L"Audio"));
    ASSERT_TRUE(videoOut && audioOut);
    ComPtr<IBaseFilter> video(downstreamOf(videoOut.get())), audio(downstreamOf(audioOut.get()));
    // Say what the graph was made of when a stream stayed unrendered.
    std::string held;
    {
        ComPtr<IEnumFilters> filters;
        graph->EnumFilters(filters.out());
        for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; f->Release()) {
            const std::wstring name = filterName(f);
            held += " \"" + std::string(name.begin(), name.end()) + "\"";
        }
    }
    ASSERT_TRUE(video && audio) << (video ? "" : "Video unconnected; ") << (audio ? "" : "Audio unconnected; ")
                                << "RenderFile 0x" << std::hex << unsigned(rendered) << ", the graph holds" << held;
    EXPECT_EQ(filterClass(video.get()), CLSID_VideoDecoderFilter);
    EXPECT_EQ(filterClass(audio.get()), CLSID_AudioDecoderFilter);
    ComPtr<IPin> decodedVideo(firstPin(video.get(), PINDIR_OUTPUT)), decodedAudio(firstPin(audio.get(), PINDIR_OUTPUT));
    ComPtr<IBaseFilter> videoRenderer(downstreamOf(decodedVideo.get()));
    ComPtr<IBaseFilter> audioRenderer(downstreamOf(decodedAudio.get()));
    ASSERT_TRUE(videoRenderer && audioRenderer);
    EXPECT_EQ(filterName(videoRenderer.get()), L"Video Renderer");
    EXPECT_EQ(filterName(audioRenderer.get()), L"Default DirectSound Device");
    // Nothing decodes around ours.
    ComPtr<IEnumFilters> filters;
    graph->EnumFilters(filters.out());
    int count = 0;
    // count goes up once for each filter the enumerator returns.
    for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK; ++count) {
        EXPECT_EQ(filterName(f).find(L"GStreamer"), std::wstring::npos);
        f->Release();
    }
    EXPECT_EQ(count, 6);  // reader, splitter, two decoders, two renderers

    ComPtr<IMediaSeeking> seeking;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid()));
    LONGLONG duration = 0;
    ASSERT_HRESULT_SUCCEEDED(seeking->GetDuration(&duration));
    // GetDuration is in 100 ns units: 3e7 is 3 s, within 0.2 s.
    EXPECT_NEAR(double(duration), 3e7, 2e6);

    ComPtr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, control.outVoid());
    ASSERT_HRESULT_SUCCEEDED(control->Run());
    EXPECT_TRUE(waitForCompletion(graph.get(), 30000));
    control->Stop();
    // Every reference is dropped and the graph released before the temporary copy is deleted, so
    // nothing still uses the file.
    splitter.reset();
    videoOut.reset();
    audioOut.reset();
    video.reset();
    audio.reset();
    decodedVideo.reset();
    decodedAudio.reset();
    videoRenderer.reset();
    audioRenderer.reset();
    graph.reset();
    if (std::wstring(GetParam()) != L".vob") DeleteFileW(file.c_str());
}

INSTANTIATE_TEST_SUITE_P(Names, RenderProgramStream, ::testing::Values(L".vob", L".mpg", L".bin"));

namespace {

// Wine's device enumerator deletes its list of sound devices (the "Default
// DirectSound Device" among them) and writes it again each time the sound
// renderers are enumerated, and the mapper enumerates them for every pin a
// graph connects: any graph built in the prefix, by any program, does so.
// This lists them over and over on a thread of its own while it lives.
class SoundDeviceLister {
public:
    // The thread starts in the constructor. running() is false when CreateThread failed. The
    // destructor sets done_ and waits for the thread to return.
    SoundDeviceLister() : thread_(CreateThread(nullptr, 0, entry, this, 0, nullptr)) {}
    ~SoundDeviceLister() {
        done_ = true;
        if (!thread_) return;
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    bool running() const { return thread_ != nullptr; }

private:
    static DWORD WINAPI entry(void* self) {
        // The thread joins the multithreaded apartment of its own. Each pass makes a new audio
        // renderer enumerator and drops it at the end of the loop body.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        ComPtr<ICreateDevEnum> devices;
        if (SUCCEEDED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                       devices.outVoid())))
            while (!static_cast<SoundDeviceLister*>(self)->done_) {
                ComPtr<IEnumMoniker> found;
                devices->CreateClassEnumerator(CLSID_AudioRendererCategory, found.out(), 0);
            }
        CoUninitialize();
        return 0;
    }
    // Atomic because the destructor writes it while the lister thread reads it.
    std::atomic<bool> done_{false};
    HANDLE thread_;
};

}  // namespace

// The sound renderer is found while another graph of the prefix lists the
// sound devices, as graph programs run side by side do: through the fixed
// entry tools/wine-env gives the prefix (without it most of these graphs
// lost their audio).
TEST_F(SplitterGraphTest, RenderFileFindsTheSoundRendererWhileTheDevicesAreListedAgain) {
    // Ten RenderFile calls run while the lister keeps rewriting the device list, so a lookup that
    // lands during a rewrite shows up.
    SoundDeviceLister lister;
    ASSERT_TRUE(lister.running());
    int unrendered = 0, undecoded = 0;
    HRESULT lastUnrendered = S_OK;
    constexpr int kRenders = 10;
    for (int i = 0; i < kRenders; ++i) {
        ComPtr<IGraphBuilder> graph;
        ASSERT_HRESULT_SUCCEEDED(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()));
        const HRESULT rendered = graph->RenderFile(mediaPath("dvd_program.vob").c_str(), nullptr);
        EXPECT_HRESULT_SUCCEEDED(rendered);
        ComPtr<IBaseFilter> splitter(findByClass(graph.get(), kMpeg2SplitterClsid));
        // Follows splitter Audio pin, then decoder, then decoder output, then renderer. Each step
        // is skipped once an earlier one is null.
        ComPtr<IPin> audioOut(splitter ? findPin(splitter.get(), L"Audio") : nullptr);
        ComPtr<IBaseFilter> audio(audioOut ? downstreamOf(audioOut.get()) : nullptr);
        ComPtr<IPin> decoded(audio ? firstPin(audio.get(), PINDIR_OUTPUT) : nullptr);
        ComPtr<IBaseFilter> renderer(decoded ? downstreamOf(decoded.get()) : nullptr);
        // A graph with a renderer behind the audio decoder counts as rendered.
        if (renderer) continue;
        ++unrendered;
        // Records whether the decoder itself was missing, and the last RenderFile result, for the
        // failure message.
        undecoded += !audio;
        lastUnrendered = rendered;
    }
    EXPECT_EQ(unrendered, 0) << "of " << kRenders << " graphs, " << undecoded << " of them without the decoder"
                             << "; RenderFile 0x" << std::hex << unsigned(lastUnrendered);
}

TEST_F(SplitterGraphTest, EveryFrameOfTheProgramReachesTheRenderer) {
    const long expected = referenceFrames("dvd_program.video.ffmpeg.yuv", 720, 576);
    ASSERT_GT(expected, 0);
    SplitGraph g;
    ASSERT_TRUE(g.build(mediaPath("dvd_program.vob").c_str(), true, true));
    ASSERT_HRESULT_SUCCEEDED(g.run());
    // Both sinks must reach end of stream before the stop. Otherwise the counts would cover only
    // part of the file.
    EXPECT_TRUE(g.videoSink->waitForEndOfStream(30000));
    EXPECT_TRUE(g.audioSink->waitForEndOfStream(30000));
    g.stop();
    // The decoder gives one sample per frame, so the count is compared with ffmpeg's frame count.
    EXPECT_EQ(long(g.videoSink->sampleCount()), expected);
    EXPECT_GT(g.audioSink->sampleCount(), 0u);
}

TEST_F(SplitterGraphTest, PayloadsCarryTimeStampsFromTheFirst) {
    SplitGraph g;
    ASSERT_TRUE(g.build(mediaPath("dvd_program.vob").c_str(), true, false, true));
    ASSERT_HRESULT_SUCCEEDED(g.run());
    EXPECT_TRUE(g.rawSink->waitForEndOfStream(30000));
    g.stop();
    const std::vector<CapturedSample> samples = g.rawSink->samples();
    ASSERT_FALSE(samples.empty());
    // The elementary stream joined is ffmpeg's own demultiplexed one.
    std::vector<uint8_t> joined, reference;
    for (const CapturedSample& s : samples) joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
    ASSERT_TRUE(readCorpusFile("dvd_program.video.m2v", reference));
    // The payloads joined in order must equal ffmpeg's demultiplexed elementary stream byte for
    // byte.
    EXPECT_TRUE(joined == reference) << joined.size() << " vs " << reference.size();
    // Stamped packets: relative to the first time stamp of the file, within its three seconds.
    ASSERT_TRUE(samples.front().hasStart);
    EXPECT_TRUE(samples.front().discontinuity);
    EXPECT_GE(samples.front().start, 0);
    EXPECT_LT(samples.front().start, 1000000);
    REFERENCE_TIME last = -1;
    size_t stamped = 0;
    for (const CapturedSample& s : samples)
        if (s.hasStart) {
            ++stamped;
            last = std::max(last, s.start);
        }
    // More than 70 stamped samples, the latest about 2.9 s, within 0.1 s.
    EXPECT_GT(stamped, 70u);
    EXPECT_NEAR(double(last), 2.9e7, 1e6);
}

TEST_F(SplitterGraphTest, TwoAudioStreamsListedAndSwitched) {
    const struct {
        // With no Enable, stream 0 (the 440 Hz tone) plays. Enabling 1 gives 1000 Hz, and enabling
        // 0 gives 440 Hz again.
        long enable;  // -1: the default
        double frequency;
    } cases[] = {{-1, 440}, {1, 1000}, {0, 440}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.enable);
        SplitGraph g;
        ASSERT_TRUE(g.build(mediaPath("two_audio.vob").c_str(), false, true));
        ComPtr<IAMStreamSelect> select;
        ASSERT_HRESULT_SUCCEEDED(g.splitter->QueryInterface(IID_IAMStreamSelect, select.outVoid()));
        DWORD streams = 0;
        ASSERT_HRESULT_SUCCEEDED(select->Count(&streams));
        ASSERT_EQ(streams, 2u);
        if (c.enable >= 0) {
            ASSERT_HRESULT_SUCCEEDED(select->Enable(c.enable, AMSTREAMSELECTENABLE_ENABLE));
        }
        const wchar_t* names[] = {L"AC3 audio 0x80", L"AC3 audio 0x81"};
        for (long i = 0; i < 2; ++i) {
            AM_MEDIA_TYPE* type = nullptr;
            DWORD flags = 0;
            WCHAR* name = nullptr;
            ASSERT_EQ(select->Info(i, &type, &flags, nullptr, nullptr, &name, nullptr, nullptr), S_OK);
            EXPECT_STREQ(name, names[i]);
            // In the default case (-1), index 0 is expected to be the enabled stream.
            const bool enabled = i == (c.enable < 0 ? 0 : c.enable);
            EXPECT_EQ((flags & AMSTREAMSELECTINFO_ENABLED) != 0, enabled) << i;
            ASSERT_TRUE(type);
            EXPECT_EQ(type->subtype, MEDIASUBTYPE_DOLBY_AC3);
            DeleteMediaType(type);
            CoTaskMemFree(name);
        }
        // Index 2 is past the two streams and gives S_FALSE.
        EXPECT_EQ(select->Info(2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), S_FALSE);
        ASSERT_HRESULT_SUCCEEDED(g.run());
        EXPECT_TRUE(g.audioSink->waitForEndOfStream(30000));
        g.stop();
        EXPECT_NEAR(toneFrequency(g.audioSink.get()), c.frequency, c.frequency * 0.05);
    }
}

TEST_F(SplitterGraphTest, SeekLandsNearTheAskedTime) {
    SplitGraph g;
    ASSERT_TRUE(g.build(mediaPath("dvd_program.vob").c_str(), true, false, true));
    ComPtr<IMediaSeeking> seeking;
    ASSERT_HRESULT_SUCCEEDED(g.graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid()));
    // The seek is set before Run, so the first run starts at 1.5 s.
    LONGLONG position = 15000000;  // 1.5 s
    ASSERT_HRESULT_SUCCEEDED(
        seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_HRESULT_SUCCEEDED(g.run());
    EXPECT_TRUE(g.rawSink->waitForEndOfStream(30000));
    g.stop();
    const std::vector<CapturedSample> samples = g.rawSink->samples();
    ASSERT_FALSE(samples.empty());
    // From a sequence header at most a GOP (0.6 s) from the asked time.
    const std::vector<uint8_t>& head = samples.front().bytes;
    ASSERT_GE(head.size(), 4u);
    // 00 00 01 B3 is the start code of an MPEG video sequence header.
    EXPECT_TRUE(head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xB3);
    ASSERT_TRUE(samples.front().hasStart);
    // The first time stamp is within 0.7 s (7000000 units of 100 ns) of the segment's start.
    EXPECT_LT(std::llabs(samples.front().start), 7000000) << samples.front().start;
    bool segment = false;
    // A NewSegment whose start equals the asked position shows the seek reached the segment.
    for (const CaptureEvent& e : g.rawSink->events())
        if (e.kind == CaptureEvent::Kind::NewSegment) segment = segment || e.start == position;
    EXPECT_TRUE(segment);
}

TEST_F(SplitterGraphTest, RenderFilePlaysAnElementaryStreamThroughTheSplitter) {
    ComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()));
    ASSERT_HRESULT_SUCCEEDED(graph->RenderFile(mediaPath("dvd_program.video.m2v").c_str(), nullptr));
    ComPtr<IBaseFilter> splitter(findByClass(graph.get(), kMpeg2SplitterClsid));
    ASSERT_TRUE(splitter);
    ComPtr<IPin> videoOut(findPin(splitter.get(), L"Video")), audioOut(findPin(splitter.get(), L"Audio"));
    ASSERT_TRUE(videoOut);
    // An elementary video file has no audio, so the splitter shows no Audio pin.
    EXPECT_FALSE(audioOut);
    ComPtr<IBaseFilter> video(downstreamOf(videoOut.get()));
    ASSERT_TRUE(video);
    EXPECT_EQ(filterClass(video.get()), CLSID_VideoDecoderFilter);
    ComPtr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, control.outVoid());
    ASSERT_HRESULT_SUCCEEDED(control->Run());
    EXPECT_TRUE(waitForCompletion(graph.get(), 30000));
    control->Stop();
}

TEST_F(SplitterGraphTest, SwitchingWhilePlayingDeliversTheOtherStream) {
    SplitGraph g;
    ASSERT_TRUE(g.build(mediaPath("two_audio.vob").c_str(), false, true));
    ComPtr<IAMStreamSelect> select;
    ASSERT_HRESULT_SUCCEEDED(g.splitter->QueryInterface(IID_IAMStreamSelect, select.outVoid()));
    // Held samples stop the stream after the first few; switch, then let go.
    g.audioSink->blockReceive(true);
    ASSERT_HRESULT_SUCCEEDED(g.run());
    ASSERT_TRUE(g.audioSink->waitForBlockedReceive(10000));
    // The switch happens while the sink holds a sample. The pin's delivery thread drops queued
    // samples filled from stream 0, so what follows is stream 1.
    ASSERT_HRESULT_SUCCEEDED(select->Enable(1, AMSTREAMSELECTENABLE_ENABLE));
    // Clears the samples captured so far, so the tone is measured on what arrives after the
    // switch.
    g.audioSink->clear();
    g.audioSink->blockReceive(false);
    EXPECT_TRUE(g.audioSink->waitForEndOfStream(30000));
    g.stop();
    // What the decoder held from before the switch plays first.
    EXPECT_NEAR(toneFrequency(g.audioSink.get(), 0.5), 1000, 50);
    DWORD flags = 0;
    ASSERT_EQ(select->Info(1, nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(flags & AMSTREAMSELECTINFO_ENABLED);
}

TEST_F(SplitterGraphTest, SeekWhileStreamingFlushesAndStartsANewSegment) {
    SplitGraph g;
    ASSERT_TRUE(g.build(mediaPath("dvd_program.vob").c_str(), true, false, true));
    g.rawSink->blockReceive(true);
    ASSERT_HRESULT_SUCCEEDED(g.run());
    ASSERT_TRUE(g.rawSink->waitForBlockedReceive(10000));
    const LONGLONG position = 20000000;  // 2 s
    ASSERT_TRUE(g.seekHeldAndRunOut(position));
    // Flush, then the new segment, then samples from a sequence header on.
    const std::vector<CaptureEvent> events = g.rawSink->events();
    const std::vector<CapturedSample> samples = g.rawSink->samples();
    // events.size() marks "not found" for both indices.
    size_t endFlush = events.size(), segment = events.size();
    for (size_t i = 0; i < events.size(); ++i) {
        // Keeps only the first EndFlush. NewSegment keeps the last one at the seek position.
        if (events[i].kind == CaptureEvent::Kind::EndFlush && endFlush == events.size()) endFlush = i;
        if (events[i].kind == CaptureEvent::Kind::NewSegment && events[i].start == position) segment = i;
    }
    ASSERT_LT(endFlush, events.size());
    ASSERT_LT(segment, events.size());
    // The new segment must come after the flush has ended.
    EXPECT_GT(segment, endFlush);
    size_t firstAfter = events.size();
    // The first Sample event after that segment. Its sample field indexes the samples vector.
    for (size_t i = segment; i < events.size() && firstAfter == events.size(); ++i)
        if (events[i].kind == CaptureEvent::Kind::Sample) firstAfter = i;
    ASSERT_LT(firstAfter, events.size());
    const CapturedSample& first = samples[events[firstAfter].sample];
    ASSERT_GE(first.bytes.size(), 4u);
    // The fourth byte 0xB3 completes a sequence header start code. The sample must also be a
    // discontinuity near the segment start.
    EXPECT_EQ(first.bytes[3], 0xB3);
    EXPECT_TRUE(first.discontinuity);
    EXPECT_LT(std::llabs(first.start), 7000000);
}

namespace {

// Every buffer of the allocator the splitter fills for `sink` is back: after
// a stop none is held by a queue, a thread or a sample left half-filled.
bool everyBufferBack(CaptureSink* sink) {
    // Uses the allocator of the sink's input pin, so the check sees the buffers the splitter
    // fills. It commits the allocator and takes up to cBuffers with AM_GBF_NOWAIT. A buffer still
    // held anywhere makes a take fail early, and the count comes up short. All taken buffers are
    // released and the allocator decommitted.
    IMemAllocator* allocator = sink->pin()->m_pAllocator;
    ALLOCATOR_PROPERTIES props{};
    if (!allocator || FAILED(allocator->GetProperties(&props)) || FAILED(allocator->Commit())) return false;
    std::vector<IMediaSample*> taken;
    for (long i = 0; i < props.cBuffers; ++i) {
        IMediaSample* sample = nullptr;
        if (allocator->GetBuffer(&sample, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK || !sample) break;
        taken.push_back(sample);
    }
    for (IMediaSample* sample : taken) sample->Release();
    allocator->Decommit();
    return long(taken.size()) == props.cBuffers;
}

// Counts events of one kind from index from to the end.
size_t countEvents(const std::vector<CaptureEvent>& events, CaptureEvent::Kind kind, size_t from = 0) {
    size_t n = 0;
    for (size_t i = from; i < events.size(); ++i) n += events[i].kind == kind;
    return n;
}

}  // namespace

// A slow receiver with the pin's queue full behind it: a stop ends both of
// the pin's threads and gives every buffer back, a seek flushes what is
// queued and plays the new segment to its end, and a refused sample ends the
// stream there, without an end of stream.
TEST_F(SplitterGraphTest, StopSeekAndRefusalWithTheQueueFullBehindASlowReceiver) {
    enum class Then { Stop, Seek, Refuse };
    const struct {
        const char* name;
        Then then;
    } cases[] = {{"stop", Then::Stop}, {"seek", Then::Seek}, {"refuse", Then::Refuse}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SplitGraph g;
        ASSERT_TRUE(g.build(mediaPath("dvd_program.vob").c_str(), true, false, true));
        g.rawSink->blockReceive(true);
        ASSERT_HRESULT_SUCCEEDED(g.run());
        ASSERT_TRUE(g.rawSink->waitForBlockedReceive(10000));
        // 200 ms for the streaming thread to fill the queue behind the blocked sink.
        Sleep(200);  // the streaming thread fills the queue and waits for room
        if (c.then == Then::Stop) {
            // The stop must end both threads within 5 s and send no end of stream, because a
            // halted run ends without one.
            const DWORD before = GetTickCount();
            g.stop();
            EXPECT_LT(GetTickCount() - before, 5000u);
            EXPECT_EQ(g.rawSink->endOfStreamCount(), 0u);
        } else if (c.then == Then::Seek) {
            ASSERT_TRUE(g.seekHeldAndRunOut(10000000));
            // After the flush one new segment, then its samples, one end of stream.
            const std::vector<CaptureEvent> events = g.rawSink->events();
            // Keeps the last EndFlush, so only events after the seek's flush are examined.
            size_t endFlush = 0;
            for (size_t i = 0; i < events.size(); ++i)
                if (events[i].kind == CaptureEvent::Kind::EndFlush) endFlush = i;
            ASSERT_GT(endFlush, 0u);
            EXPECT_EQ(countEvents(events, CaptureEvent::Kind::NewSegment, endFlush), 1u);
            EXPECT_EQ(countEvents(events, CaptureEvent::Kind::EndOfStream), 1u);
            size_t segment = events.size();
            for (size_t i = endFlush; i < events.size() && segment == events.size(); ++i)
                if (events[i].kind == CaptureEvent::Kind::NewSegment) segment = i;
            // No sample may arrive between the flush and the new segment.
            for (size_t i = endFlush; i < segment; ++i) EXPECT_NE(events[i].kind, CaptureEvent::Kind::Sample) << i;
            EXPECT_GT(countEvents(events, CaptureEvent::Kind::Sample, segment), 10u);
        } else {
            // The next sample is refused with E_FAIL. The pin's delivery thread then closes its
            // queue and stops sending.
            g.rawSink->refuseWith(E_FAIL);
            g.rawSink->blockReceive(false);
            ASSERT_TRUE(g.rawSink->waitForSamples(0, 100));
            // 500 ms to catch anything sent after the refusal.
            Sleep(500);
            // Exactly one refused sample and no end of stream show delivery stopped at the
            // refusal.
            EXPECT_EQ(g.rawSink->refusedCount(), 1u);  // nothing offered after the refusal
            EXPECT_EQ(g.rawSink->endOfStreamCount(), 0u);
            g.stop();
        }
        // Each case must end with every allocator buffer free again.
        EXPECT_TRUE(everyBufferBack(g.rawSink.get()));
    }
}

// MPEG audio in a program stream (ffmpeg's DVD multiplex, stream 0xC0, as
// .vob and as .mpg): RenderFile takes the splitter, which offers the stream
// as the platform's splitter does, and the graph decodes it with Wine's own
// MPEG audio decoder; its PCM, caught in place of the sound renderer, is the
// file's 660 Hz tone.
TEST_F(SplitterGraphTest, MpegAudioPlaysThroughThePlatformsDecoderWithItsTone) {
    // The same stream in .vob and in .mpg, so both names reach the splitter.
    for (const char* name : {"player/mp2.vob", "player/mp2.mpg"}) {
        SCOPED_TRACE(name);
        ComPtr<IGraphBuilder> graph;
        ASSERT_HRESULT_SUCCEEDED(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()));
        ASSERT_HRESULT_SUCCEEDED(graph->RenderFile(mediaPath(name).c_str(), nullptr));
        ComPtr<IBaseFilter> splitter(findByClass(graph.get(), kMpeg2SplitterClsid));
        ASSERT_TRUE(splitter) << "the graph holds no MPEG-2 Splitter";
        ComPtr<IPin> audioOut(findPin(splitter.get(), L"Audio"));
        ASSERT_TRUE(audioOut);
        AM_MEDIA_TYPE type{};
        ASSERT_HRESULT_SUCCEEDED(audioOut->ConnectionMediaType(&type));
        // MPEG-1 audio is offered as MPEG1AudioPayload with an MPEG1WAVEFORMAT: 48 kHz, layer II,
        // 192000 bit/s.
        EXPECT_EQ(type.subtype, MEDIASUBTYPE_MPEG1AudioPayload);
        ASSERT_GE(type.cbFormat, sizeof(MPEG1WAVEFORMAT));
        const auto* mpeg = reinterpret_cast<const MPEG1WAVEFORMAT*>(type.pbFormat);
        EXPECT_EQ(mpeg->wfx.wFormatTag, WAVE_FORMAT_MPEG);
        EXPECT_EQ(mpeg->wfx.nSamplesPerSec, 48000u);
        EXPECT_EQ(mpeg->fwHeadLayer, ACM_MPEG_LAYER2);
        EXPECT_EQ(mpeg->dwHeadBitrate, 192000u);
        FreeMediaType(type);
        ComPtr<IBaseFilter> decoder(downstreamOf(audioOut.get()));
        ASSERT_TRUE(decoder) << "no decoder took the MPEG audio";
        // The decoder must not be this project's audio decoder, which leaves the platform's MPEG
        // audio decoder.
        EXPECT_NE(filterClass(decoder.get()), CLSID_AudioDecoderFilter);
        // The decoded sound into a sink instead of the renderer, without a clock.
        ComPtr<IPin> decoded(firstPin(decoder.get(), PINDIR_OUTPUT));
        ComPtr<IBaseFilter> renderer(downstreamOf(decoded.get()));
        ASSERT_TRUE(renderer);
        // Swaps the renderer for a sink. Both ends of the decoder's connection are disconnected
        // and the renderer is removed before the sink is connected.
        ComPtr<IPin> rendererIn;
        decoded->ConnectedTo(rendererIn.out());
        graph->Disconnect(decoded.get());
        graph->Disconnect(rendererIn.get());
        graph->RemoveFilter(renderer.get());
        ComPtr<CaptureSink> sink(CaptureSink::create());
        sink->acceptOnly(MEDIATYPE_Audio);
        graph->AddFilter(sink.get(), L"Audio sink");
        ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(decoded.get(), sink->pin(), nullptr));
        ComPtr<IMediaFilter> timing;
        graph->QueryInterface(IID_IMediaFilter, timing.outVoid());
        // Clears the reference clock, so the sink takes the sound without waiting on a clock.
        timing->SetSyncSource(nullptr);
        ComPtr<IMediaControl> control;
        graph->QueryInterface(IID_IMediaControl, control.outVoid());
        ASSERT_HRESULT_SUCCEEDED(control->Run());
        EXPECT_TRUE(sink->waitForEndOfStream(30000)) << "the sound did not end";
        control->Stop();
        size_t bytes = 0;
        for (const CapturedSample& s : sink->samples()) bytes += s.bytes.size();
        AM_MEDIA_TYPE pcm{};
        ASSERT_HRESULT_SUCCEEDED(sink->pin()->ConnectionMediaType(&pcm));
        const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(pcm.pbFormat);
        // Adds the sample count, byte total and PCM format to the failure message.
        SCOPED_TRACE(testing::Message() << sink->sampleCount() << " samples, " << bytes << " bytes of "
                                        << wave->nChannels << " channels at " << wave->nSamplesPerSec << " Hz, "
                                        << wave->wBitsPerSample << " bits");
        FreeMediaType(pcm);
        // The decoded first channel must be 660 Hz within 3%.
        EXPECT_NEAR(toneFrequency(sink.get()), 660, 660 * 0.03);
    }
}

// DVD LPCM (substream 0xA0): offered as DVD_LPCM_AUDIO with the format of
// its header, and its payloads, taken straight from the pin, are the file's
// big-endian 16-bit samples of the 660 Hz tone, the LPCM header left out.
TEST_F(SplitterGraphTest, LpcmIsOfferedWithItsFormatAndCarriesTheTone) {
    ComPtr<IGraphBuilder> graph;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()));
    ComPtr<IBaseFilter> source, splitter;
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, source.outVoid()));
    ComPtr<IFileSourceFilter> load;
    ASSERT_HRESULT_SUCCEEDED(source->QueryInterface(IID_IFileSourceFilter, load.outVoid()));
    ASSERT_HRESULT_SUCCEEDED(load->Load(mediaPath("player/lpcm.vob").c_str(), nullptr));
    ASSERT_HRESULT_SUCCEEDED(
        CoCreateInstance(kMpeg2SplitterClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, splitter.outVoid()));
    graph->AddFilter(source.get(), L"Reader");
    graph->AddFilter(splitter.get(), L"MPEG-2 Splitter");
    // Source to splitter by hand, then the Audio pin straight into a sink that accepts only DVD
    // LPCM, with no decoder in between.
    ComPtr<IPin> out(firstPin(source.get(), PINDIR_OUTPUT)), in(findPin(splitter.get(), L"Input"));
    ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(out.get(), in.get(), nullptr));
    ComPtr<IPin> audioOut(findPin(splitter.get(), L"Audio"));
    ASSERT_TRUE(audioOut);
    ComPtr<CaptureSink> sink(CaptureSink::create());
    sink->acceptOnly(MEDIATYPE_Audio, MEDIASUBTYPE_DVD_LPCM_AUDIO);
    graph->AddFilter(sink.get(), L"LPCM sink");
    ASSERT_HRESULT_SUCCEEDED(graph->ConnectDirect(audioOut.get(), sink->pin(), nullptr));
    AM_MEDIA_TYPE type{};
    ASSERT_HRESULT_SUCCEEDED(audioOut->ConnectionMediaType(&type));
    ASSERT_GE(type.cbFormat, sizeof(WAVEFORMATEX));
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
    // The format from the LPCM header: 48000 Hz, one channel, 16 bits.
    EXPECT_EQ(wave->nSamplesPerSec, 48000u);
    EXPECT_EQ(wave->nChannels, 1);
    EXPECT_EQ(wave->wBitsPerSample, 16);
    FreeMediaType(type);
    ComPtr<IMediaFilter> timing;
    graph->QueryInterface(IID_IMediaFilter, timing.outVoid());
    timing->SetSyncSource(nullptr);
    ComPtr<IMediaControl> control;
    graph->QueryInterface(IID_IMediaControl, control.outVoid());
    ASSERT_HRESULT_SUCCEEDED(control->Run());
    EXPECT_TRUE(sink->waitForEndOfStream(30000));
    control->Stop();
    std::vector<int16_t> pcm;
    for (const CapturedSample& s : sink->samples())
        for (size_t i = 0; i + 1 < s.bytes.size(); i += 2) pcm.push_back(int16_t(s.bytes[i] << 8 | s.bytes[i + 1]));
    // More than five seconds at 48000 samples a second is 240000 samples.
    ASSERT_GT(pcm.size(), 48000u * 5) << "less than five of the six seconds";
    size_t crossings = 0;
    // Counting starts at sample 4800 (0.1 s). The tone must be 660 Hz within 3%.
    for (size_t i = 4800; i < pcm.size(); ++i) crossings += (pcm[i - 1] < 0) != (pcm[i] < 0);
    EXPECT_NEAR(double(crossings) / 2 / (double(pcm.size() - 4800) / 48000), 660, 660 * 0.03);
}

// Elementary streams have no time stamps: the duration comes from the
// stream itself, within a GOP (15 frames) of ffprobe's frame count, for
// ffmpeg's variable-rate (bit rate field 0x3FFFF) and constant-rate files.
TEST_F(SplitterGraphTest, AnElementaryStreamsDurationIsItsPictureCount) {
    for (const char* name : {"player/counter.m2v", "player/counter_cbr.m2v", "player/wide.m2v"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> count;
        // The .frames file holds the frame count as text, and atol reads it.
        ASSERT_TRUE(readCorpusFile((std::string(name) + ".frames").c_str(), count));
        const long frames = std::atol(std::string(count.begin(), count.end()).c_str());
        ASSERT_GT(frames, 0);
        SplitGraph g;
        ASSERT_TRUE(g.build(mediaPath(name).c_str(), false, false, true));
        ComPtr<IPin> video(findPin(g.splitter.get(), L"Video"));
        ComPtr<IMediaSeeking> seeking;
        // The duration is read from the Video pin's own IMediaSeeking rather than the graph's.
        ASSERT_HRESULT_SUCCEEDED(video->QueryInterface(IID_IMediaSeeking, seeking.outVoid()));
        LONGLONG duration = 0;
        ASSERT_HRESULT_SUCCEEDED(seeking->GetDuration(&duration));
        // 400000 units of 100 ns is 40 ms a frame, so 25 frames a second. The tolerance of 15
        // frames is 6000000 units, or 0.6 s.
        EXPECT_NEAR(double(duration), double(frames) * 400000, 15 * 400000.0);
    }
}
