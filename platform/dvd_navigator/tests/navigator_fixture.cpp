/*
 * Helpers for the navigator's tests: corpus paths from QUINTARO_MEDIA, the disc's own packs and
 * frame counts read straight from the corpus for comparison, and graphs built around one navigator
 * made in this process. A test calls build or buildWithDecoders, then run, then the waitFor
 * family, which pumps messages and drains graph events into seen while its condition is polled.
 * TearDown stops the graph before releasing every interface, so the pins' streaming threads end
 * while the filters still exist.
 */
#include "navigator_fixture.h"

#include <dvdevcod.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "harness/message_pump.h"
#include "audio/filter/audio_decoder_filter.h"
#include "platform/dvd_navigator/navigator_filter.h"
#include "video/filter/video_decoder_filter.h"

using namespace dvdnav;

// With the variable unset the path is relative to the working directory: "dvd/basic/VIDEO_TS"
// becomes "./dvd/basic/VIDEO_TS".
std::string mediaPath(const std::string& name) {
    const char* m = std::getenv("QUINTARO_MEDIA");
    return std::string(m ? m : ".") + "/" + name;
}

// Each char becomes one wchar_t unchanged, so only ASCII paths come out as written.
std::wstring widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The returned filter carries the single reference taken by the query; if the query fails no
// reference exists yet, so the object is deleted directly.
IBaseFilter* createNavigator(bool hideVersion2) {
    HRESULT hr = S_OK;
    CUnknown* object = DvdNavigator::CreateInstance(nullptr, &hr);
    if (!object) return nullptr;
    static_cast<DvdNavigator*>(object)->hideVersion2 = hideVersion2;
    IBaseFilter* filter = nullptr;
    if (FAILED(object->NonDelegatingQueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)))) {
        delete object;
        return nullptr;
    }
    return filter;
}

// Takes the first program chain of the title's first part; title numbers and the disc's chain and
// title-set numbers are 1-based, hence each minus one. An unreadable disc or title set yields an
// empty list.
std::vector<std::vector<uint8_t>> titlePacks(int title, PackKind kind, int substream) {
    std::vector<std::vector<uint8_t>> out;
    Disc disc;
    if (disc.open(mediaPath("dvd/basic/VIDEO_TS")) != DiscError::None) return out;
    const TitleEntry& t = disc.vmg.titles[title - 1];
    const VtsInfo& vts = disc.titleSets[t.titleSet - 1];
    const Pgc& pgc = vts.pgcs[vts.ptts[t.vtsTitle - 1][0].pgcn - 1].pgc;
    VobSet vobs;
    if (!vobs.open(disc.folder, t.titleSet, false)) return out;
    uint8_t pack[kPackBytes];
    for (const CellPlayback& c : pgc.cells)
        for (uint32_t s = c.firstSector; s <= c.lastSector && vobs.read(s, pack); ++s) {
            PackInfo info = classifyPack(pack);
            if (info.kind == kind && (substream < 0 || info.substream == substream))
                out.emplace_back(pack, pack + kPackBytes);
        }
    return out;
}

// GetTempPathA ends its path with a separator, so the name is appended directly; an existing
// folder is reused and CopyFileA with FALSE overwrites, so a rerun starts from fresh files before
// damage changes them.
std::string damagedCopy(const char* name, const std::function<void(const std::string&)>& damage) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "quintaro_" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string basic = mediaPath("dvd/basic/VIDEO_TS");
    for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP",
                             "VTS_01_0.VOB", "VTS_01_1.VOB"})
        CopyFileA((basic + "/" + file).c_str(), (folder + "\\" + file).c_str(), FALSE);
    damage(folder);
    return folder;
}

// The file holds whitespace-separated "title frames" pairs; the first pair for the title wins, and
// -1 means no pair or no file.
int referenceFrames(int title) {
    std::ifstream in(mediaPath("dvd/basic.frames"));
    int t = 0, frames = 0;
    while (in >> t >> frames)
        if (t == title) return frames;
    return -1;
}

void NavigatorGraph::SetUp() { ComTest::SetUp(); }

// The stop comes first so no streaming thread still delivers into a sink or decoder as it is
// released; the graph goes after the interfaces taken from it.
void NavigatorGraph::TearDown() {
    if (control) control->Stop();
    dvd.reset();
    info.reset();
    events.reset();
    control.reset();
    navigator.reset();
    videoDecoder.reset();
    audioDecoder.reset();
    graph.reset();
    videoSink.reset();
    audioSink.reset();
    subpictureSink.reset();
    ComTest::TearDown();
}

// With hideVersion2 the control and info interfaces are not taken and stay null, so such tests use
// neither.
void NavigatorGraph::build(const std::string& folder, bool hideVersion2) {
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
              S_OK);
    navigator.reset(createNavigator(hideVersion2));
    ASSERT_TRUE(navigator);
    ASSERT_EQ(graph->AddFilter(navigator.get(), L"DVD Navigator"), S_OK);
    if (!hideVersion2) {
        ASSERT_EQ(navigator->QueryInterface(IID_IDvdControl2, dvd.outVoid()), S_OK);
        ASSERT_EQ(navigator->QueryInterface(IID_IDvdInfo2, info.outVoid()), S_OK);
        dvd->SetDVDDirectory(widen(folder).c_str());
        dvd->SetOption(DVD_ResetOnStop, FALSE);
        dvd->SetOption(DVD_HMSF_TimeCodeEvents, TRUE);
    }
    videoSink.reset(CaptureSink::create());
    videoSink->acceptOnly(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_MPEG2_VIDEO);
    audioSink.reset(CaptureSink::create());
    audioSink->acceptOnly(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_DOLBY_AC3);
    subpictureSink.reset(PropertySink::create());
    ASSERT_EQ(graph->AddFilter(videoSink.get(), L"Video sink"), S_OK);
    ASSERT_EQ(graph->AddFilter(audioSink.get(), L"Audio sink"), S_OK);
    ASSERT_EQ(graph->AddFilter(subpictureSink.get(), L"Subpicture sink"), S_OK);
    // The names are the navigator's output pin names, found by FindPin and joined without a media
    // type so the pins negotiate it.
    struct {
        const wchar_t* name;
        IPin* to;
    } links[] = {{L"Video", videoSink->pin()}, {L"AC3", audioSink->pin()}, {L"SubPicture", subpictureSink->GetPin(0)}};
    for (const auto& l : links) {
        ComPtr<IPin> out;
        ASSERT_EQ(navigator->FindPin(l.name, out.out()), S_OK);
        ASSERT_EQ(graph->ConnectDirect(out.get(), l.to, nullptr), S_OK);
    }
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, events.outVoid()), S_OK);
    // No clock: the sinks take packs as fast as the navigator reads them.
    ComPtr<IMediaFilter> media;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, media.outVoid()), S_OK);
    ASSERT_EQ(media->SetSyncSource(nullptr), S_OK);
}

// Unlike build, a missing directory fails here, since these tests need the disc to play through
// the decoders.
void NavigatorGraph::buildWithDecoders(const std::string& folder, bool renderers) {
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
              S_OK);
    navigator.reset(createNavigator());
    ASSERT_EQ(graph->AddFilter(navigator.get(), L"DVD Navigator"), S_OK);
    ASSERT_EQ(navigator->QueryInterface(IID_IDvdControl2, dvd.outVoid()), S_OK);
    ASSERT_EQ(navigator->QueryInterface(IID_IDvdInfo2, info.outVoid()), S_OK);
    ASSERT_EQ(dvd->SetDVDDirectory(widen(folder).c_str()), S_OK);
    dvd->SetOption(DVD_ResetOnStop, FALSE);
    dvd->SetOption(DVD_HMSF_TimeCodeEvents, TRUE);
    HRESULT hr = S_OK;
    CUnknown* v = VideoDecoderFilter::CreateInstance(nullptr, &hr);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->NonDelegatingQueryInterface(IID_IBaseFilter, videoDecoder.outVoid()), S_OK);
    CUnknown* a = AudioDecoderFilter::CreateInstance(nullptr, &hr);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->NonDelegatingQueryInterface(IID_IBaseFilter, audioDecoder.outVoid()), S_OK);
    ASSERT_EQ(graph->AddFilter(videoDecoder.get(), L"Quintaro Video Decoder Filter"), S_OK);
    ASSERT_EQ(graph->AddFilter(audioDecoder.get(), L"Quintaro Audio Decoder Filter"), S_OK);
    // By the names the pins report, as the DVD engine finds them.
    auto pin = [](IBaseFilter* f, const wchar_t* name) {
        IPin* found = nullptr;
        IEnumPins* pins = nullptr;
        if (SUCCEEDED(f->EnumPins(&pins))) {
            // A matching pin keeps the reference Next gave it: continue skips the Release, and the
            // loop ends because found is set; every other pin is released.
            for (IPin* p = nullptr; !found && pins->Next(1, &p, nullptr) == S_OK;) {
                PIN_INFO pi{};
                if (SUCCEEDED(p->QueryPinInfo(&pi))) {
                    // QueryPinInfo adds a reference to the owning filter, released at once.
                    if (pi.pFilter) pi.pFilter->Release();
                    if (wcscmp(pi.achName, name) == 0) {
                        found = p;
                        continue;
                    }
                }
                p->Release();
            }
            pins->Release();
        }
        // The failure is not fatal: a null pin is returned, and the ConnectDirect or Render
        // assertion that uses it then fails.
        if (!found) ADD_FAILURE() << "no pin " << std::string(name, name + wcslen(name));
        return ComPtr<IPin>(found);
    };
    ASSERT_EQ(
        graph->ConnectDirect(pin(navigator.get(), L"Video").get(), pin(videoDecoder.get(), L"Video In").get(), nullptr),
        S_OK);
    ASSERT_EQ(graph->ConnectDirect(pin(navigator.get(), L"SubPicture").get(),
                                   pin(videoDecoder.get(), L"Subpicture In").get(), nullptr),
              S_OK);
    ASSERT_EQ(
        graph->ConnectDirect(pin(navigator.get(), L"AC3").get(), pin(audioDecoder.get(), L"Audio In").get(), nullptr),
        S_OK);
    // Rendering keeps the graph's default clock so the renderers pace playback; the sink branch
    // removes the clock so frames and PCM arrive as fast as they are decoded.
    if (renderers) {
        ASSERT_EQ(graph->Render(pin(videoDecoder.get(), L"Video Out").get()), S_OK);
        ASSERT_EQ(graph->Render(pin(audioDecoder.get(), L"Audio Out").get()), S_OK);
    } else {
        videoSink.reset(CaptureSink::create());
        videoSink->acceptOnly(MEDIATYPE_Video, MEDIASUBTYPE_YUY2);
        audioSink.reset(CaptureSink::create());
        audioSink->acceptOnly(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
        ASSERT_EQ(graph->AddFilter(videoSink.get(), L"Video sink"), S_OK);
        ASSERT_EQ(graph->AddFilter(audioSink.get(), L"Audio sink"), S_OK);
        // Connect, unlike ConnectDirect, may place intermediate filters between a decoder's output
        // and the sink.
        ASSERT_EQ(graph->Connect(pin(videoDecoder.get(), L"Video Out").get(), videoSink->pin()), S_OK);
        ASSERT_EQ(graph->Connect(pin(audioDecoder.get(), L"Audio Out").get(), audioSink->pin()), S_OK);
        ComPtr<IMediaFilter> media;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, media.outVoid()), S_OK);
        ASSERT_EQ(media->SetSyncSource(nullptr), S_OK);
    }
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, events.outVoid()), S_OK);
}

// SUCCEEDED rather than S_OK, since Run returns S_FALSE while the graph's transition to running is
// still under way.
void NavigatorGraph::run() {
    ASSERT_TRUE(control) << "the graph was not built";
    ASSERT_TRUE(SUCCEEDED(control->Run()));
}
void NavigatorGraph::stop() { control->Stop(); }

void NavigatorGraph::drainEvents() {
    if (!events) return;
    long code;
    LONG_PTR p1, p2;
    // A zero timeout makes GetEvent return at once when the queue is empty, so this only collects
    // what is already posted.
    while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        seen.push_back({code, p1, p2});
        events->FreeEventParams(code, p1, p2);
    }
}

// Events are drained before each check, so a condition over seen observes events as they arrive
// rather than after the wait.
bool NavigatorGraph::waitFor(const std::function<bool()>& condition, DWORD timeoutMs, const char* file, int line) {
    noteWait(file, line, timeoutMs);
    const bool met = pumpMessagesUntil(
        [&] {
            drainEvents();
            return condition();
        },
        timeoutMs);
    noteWaitDone();
    return met;
}

// A failing GetCurrentDomain counts as not yet in the domain, so the wait goes on.
bool NavigatorGraph::waitForDomain(DVD_DOMAIN domain, DWORD timeoutMs, const char* file, int line) {
    return waitFor(
        [&] {
            DVD_DOMAIN d{};
            return info->GetCurrentDomain(&d) == S_OK && d == domain;
        },
        timeoutMs, file, line);
}

// Matches the code and first parameter only; the second is ignored, so EC_COMPLETE with S_OK
// matches whatever p2 carries.
bool NavigatorGraph::sawEvent(long code, LONG_PTR p1) const {
    for (const auto& e : seen)
        if (e.code == code && e.p1 == p1) return true;
    return false;
}

bool NavigatorGraph::waitForEvent(long code, LONG_PTR p1, DWORD timeoutMs, const char* file, int line) {
    return waitFor([&] { return sawEvent(code, p1); }, timeoutMs, file, line);
}

// from ends as the number of samples recorded before the last begin-flush: with events Sample,
// Sample, BeginFlush, Sample it is 2 and the one last sample is returned; the min keeps the start
// within the sample list.
std::vector<CapturedSample> NavigatorGraph::samplesAfterLastFlush(CaptureSink* sink) {
    auto all = sink->samples();
    size_t from = 0, count = 0;
    for (const auto& e : sink->events()) {
        if (e.kind == CaptureEvent::Kind::Sample) ++count;
        if (e.kind == CaptureEvent::Kind::BeginFlush) from = count;
    }
    return std::vector<CapturedSample>(all.begin() + std::min(from, all.size()), all.end());
}
