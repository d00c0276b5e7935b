// The DVD engine's graph: built step by step around the navigator, taken
// down in a fixed order, and the engine's life around it.
#include <cwchar>

#include "../framework/nx_frame.h"
#include "dvd_core/engine_rules.h"
#include "dvd_playback_engine_impl.h"

using namespace dvdengine;

namespace {

// Nulls the pointer after release, so a repeated close() (from open's failure path, then the
// destructor) does nothing further.
template <class T>
void releaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Engine components are given back through their own release(), not COM's.
template <class T>
void releaseComponent(T*& p) {
    if (p) p->release();
    p = nullptr;
}

// On success the caller owns one reference and must release it.
HRESULT createFilter(const CLSID& clsid, IBaseFilter** out) {
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(out));
}

// The caption pin is found by name, whatever its case.
void renderCaptionPin(IGraphBuilder* graph, IBaseFilter* decoder) {
    IEnumPins* pins = nullptr;
    // Without an enumerator the decoder's caption pin just stays unrendered; the build goes on.
    if (FAILED(decoder->EnumPins(&pins)) || !pins) return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info{};
        if (SUCCEEDED(pin->QueryPinInfo(&info))) {
            // QueryPinInfo adds a reference to the owning filter; only the name is wanted, so it
            // is dropped at once.
            if (info.pFilter) info.pFilter->Release();
            // Forces termination so a name that fills the array is not read past its end.
            info.achName[MAX_PIN_NAME - 1] = 0;
            // Render's result is ignored, and every pin whose name matches is rendered.
            if (_wcsicmp(info.achName, kCaptionPinName) == 0) graph->Render(pin);
        }
        pin->Release();
    }
    pins->Release();
}

}  // namespace

// Components outlive any one graph; either may come back null, and canSnapshot tests
// snapshotWriter_ before use.
bool DvdPlaybackEngineImpl::init() {
    // Every field starts cleared (stopped, no graph).
    decoderExtension_ = static_cast<DecoderExtension*>(createComponent(COMPONENT_ID_DECODER_EXTENSION));
    snapshotWriter_ = static_cast<SnapshotWriter*>(createComponent(COMPONENT_ID_SNAPSHOT_WRITER));
    return true;
}

// Components go first, then close() stops and releases the graph.
DvdPlaybackEngineImpl::~DvdPlaybackEngineImpl() {
    releaseComponent(decoderExtension_);
    releaseComponent(snapshotWriter_);
    close();
}

// A null path becomes empty text. Whatever a failed build left set is released here, so the engine
// never keeps half a graph.
bool DvdPlaybackEngineImpl::open(const char* path) {
    if (buildDvdGraph(path ? path : "")) return true;
    close();
    return false;
}

// Each step returns false without cleanup and leaves that to open(). The leading close() drops the
// previous disc's graph.
bool DvdPlaybackEngineImpl::buildDvdGraph(const char* path) {
    close();
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph_))))
        return false;
    if (FAILED(createFilter(kDvdNavigatorClass, &navigator_))) return false;
    if (FAILED(graph_->AddFilter(navigator_, kNavigatorName))) return false;

    // IDvdInfo is asked for only if IDvdInfo2 fails, so later code chooses between them by testing
    // dvdInfo2_.
    if (FAILED(navigator_->QueryInterface(IID_IDvdInfo2, reinterpret_cast<void**>(&dvdInfo2_))) &&
        FAILED(navigator_->QueryInterface(IID_IDvdInfo, reinterpret_cast<void**>(&dvdInfo_))))
        return false;

    WCHAR widePath[MAX_PATH] = {};
    // The conversion's result is not checked; zeroing the last element keeps the buffer terminated
    // whatever it wrote.
    MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH);
    widePath[MAX_PATH - 1] = 0;
    if (SUCCEEDED(navigator_->QueryInterface(IID_IDvdControl2, reinterpret_cast<void**>(&dvdControl2_)))) {
        // A wrong folder is no failure here: the navigator reports it by events.
        dvdControl2_->SetDVDDirectory(widePath);
        // Parental-level notification makes the navigator send the event that the event drain
        // answers by accepting the change.
        dvdControl2_->SetOption(DVD_ResetOnStop, FALSE);
        dvdControl2_->SetOption(DVD_NotifyParentalLevelChange, TRUE);
        dvdControl2_->SetOption(DVD_HMSF_TimeCodeEvents, TRUE);
    } else {
        // Cleared so that every test of dvdControl2_ falls through to dvdControl_.
        dvdControl2_ = nullptr;
        if (FAILED(navigator_->QueryInterface(IID_IDvdControl, reinterpret_cast<void**>(&dvdControl_)))) return false;
        dvdControl_->SetRoot(widePath);
    }

    IBaseFilter* filter = nullptr;
    if (FAILED(createFilter(kOverlayMixerClass, &filter))) return false;
    HRESULT hr = graph_->AddFilter(filter, kMixerName);
    // The graph keeps its own reference, so the local one is dropped whether or not AddFilter
    // worked.
    filter->Release();
    if (FAILED(hr)) return false;

    if (FAILED(createFilter(kAudioDecoderClass, &filter))) return false;
    hr = graph_->AddFilter(filter, kAudioDecoderName);
    // audioDecoder_ keeps the decoder reachable once the local filter reference is gone.
    if (SUCCEEDED(hr)) hr = filter->QueryInterface(IID_IAudioDecoderControl, reinterpret_cast<void**>(&audioDecoder_));
    filter->Release();
    if (FAILED(hr)) return false;

    IBaseFilter* videoFilter = nullptr;
    if (FAILED(createFilter(kVideoDecoderClass, &videoFilter))) return false;
    hr = graph_->AddFilter(videoFilter, kVideoDecoderName);
    if (SUCCEEDED(hr))
        hr = videoFilter->QueryInterface(kVideoDecoderControlIid, reinterpret_cast<void**>(&videoDecoder_));
    // Unlike the other filters, this reference is kept until the caption pin has been searched on
    // it.
    if (FAILED(hr)) {
        videoFilter->Release();
        return false;
    }

    // The graph builder connects each navigator output through the filters added above; a pin the
    // navigator lacks is skipped.
    for (const WCHAR* name : {L"Video", L"AC3", L"SubPicture"}) {
        IPin* pin = nullptr;
        if (SUCCEEDED(navigator_->FindPin(name, &pin)) && pin) {
            graph_->Render(pin);
            pin->Release();
        }
    }
    // Runs only after the navigator's pins have been rendered.
    renderCaptionPin(graph_, videoFilter);
    videoFilter->Release();

    // Any one of the three missing ends the build.
    if (FAILED(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl_))) ||
        FAILED(graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvent_))) ||
        FAILED(graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&mediaSeeking_))))
        return false;

    // This first query only confirms that the renderer offers both interfaces; they are released
    // just below.
    if (FAILED(graph_->FindFilterByName(kVideoRendererName, &filter)) || !filter) return false;
    hr = filter->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&videoWindow_));
    if (SUCCEEDED(hr)) hr = filter->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&basicVideo_));
    filter->Release();
    if (FAILED(hr)) return false;
    // The graph's own video interfaces follow whichever renderer it holds:
    // the host may put another renderer in this one's place before play.
    releaseAndClear(videoWindow_);
    releaseAndClear(basicVideo_);
    hr = graph_->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&videoWindow_));
    if (SUCCEEDED(hr)) hr = graph_->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&basicVideo_));
    if (FAILED(hr)) return false;

    // The sound renderer is required, while the line-21 decoder below is optional.
    if (FAILED(graph_->FindFilterByName(kSoundRendererName, &filter)) || !filter) return false;
    hr = filter->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&basicAudio_));
    filter->Release();
    if (FAILED(hr)) return false;

    // Captions start off with a transparent background, and the video decoder's own caption output
    // is switched off too.
    if (graph_->FindFilterByName(kLine21DecoderName, &filter) == S_OK && filter) {
        if (SUCCEEDED(filter->QueryInterface(kLine21DecoderIid, reinterpret_cast<void**>(&line21_)))) {
            line21_->SetServiceState(AM_L21_CCSTATE_Off);
            line21_->SetDrawBackgroundMode(AM_L21_DRAWBGMODE_Transparent);
            videoDecoder_->enableClosedCaptions(FALSE);
        } else {
            // Nulled so that close() does not release an interface that was never obtained.
            line21_ = nullptr;
        }
        filter->Release();
    }

    // Host messages come back to onDvdHostMessage with this engine as context, and graph
    // notifications reach the host's window as WM_DVDGRAPH_NOTIFY.
    host_ = static_cast<VideoWindowHost*>(createComponent(COMPONENT_ID_VIDEO_WINDOW_HOST));
    if (!host_ || !host_->attachVideoWindow(videoWindow_)) return false;
    host_->setMessageCallback(&DvdPlaybackEngineImpl::onDvdHostMessage, this);
    mediaEvent_->SetNotifyWindow(reinterpret_cast<OAHWND>(host_->getNotifyWindow()), WM_DVDGRAPH_NOTIFY, 0);

    // If the read fails, titleCount_ becomes 0 whatever titles holds.
    ULONG volumes = 0, volume = 0, titles = titleCount_;
    DVD_DISC_SIDE side = DVD_SIDE_A;
    HRESULT volumeRead = dvdInfo2_ ? dvdInfo2_->GetDVDVolumeInfo(&volumes, &volume, &side, &titles)
                                   : dvdInfo_->GetCurrentVolumeInfo(&volumes, &volume, &side, &titles);
    // A navigator that cannot tell has no titles to offer (not an older disc's count).
    titleCount_ = SUCCEEDED(volumeRead) ? titles : 0;
    findMainTitle();
    return true;
}

void DvdPlaybackEngineImpl::findMainTitle() {
    // The callback reads one title's chapter count through whichever info interface is set; on
    // failure it returns false and leaves count unchanged.
    mainTitle_ = dvdcore::chooseMainTitle(titleCount_, [this](uint32_t title, uint32_t& count) {
        ULONG n = count;
        const HRESULT hr =
            dvdInfo2_ ? dvdInfo2_->GetNumberOfChapters(title, &n) : dvdInfo_->GetNumberOfChapters(title, &n);
        if (FAILED(hr)) return false;
        count = n;
        return true;
    });
}

// The graph is stopped and the notify window detached before anything is released, so no further
// WM_DVDGRAPH_NOTIFY is posted for this graph.
void DvdPlaybackEngineImpl::close() {
    if (mediaControl_) mediaControl_->Stop();
    streamStart_.stop();
    if (mediaEvent_) mediaEvent_->SetNotifyWindow(0, WM_DVDGRAPH_NOTIFY, 0);
    // Each pointer is cleared, so a second close() only stops again and resets state_.
    releaseAndClear(videoDecoder_);
    releaseAndClear(audioDecoder_);
    releaseComponent(host_);
    releaseAndClear(line21_);
    releaseAndClear(mediaSeeking_);
    releaseAndClear(mediaEvent_);
    releaseAndClear(mediaControl_);
    releaseAndClear(basicAudio_);
    releaseAndClear(basicVideo_);
    releaseAndClear(videoWindow_);
    releaseAndClear(dvdInfo_);
    releaseAndClear(dvdControl_);
    releaseAndClear(dvdInfo2_);
    releaseAndClear(dvdControl2_);
    releaseAndClear(navigator_);
    releaseAndClear(graph_);
    // The graph is stopped now: a play on the next disc must run it again.
    state_ = dvdcore::DVD_STATE_STOPPED;
}

// No reference is added: the pointer is good only until close() releases the host.
void DvdPlaybackEngineImpl::getHost(VideoWindowHost** out) {
    if (out) *out = host_;
}

// basicVideo_ is set only while a built graph is open.
bool DvdPlaybackEngineImpl::canSnapshot() { return basicVideo_ && snapshotWriter_; }

bool DvdPlaybackEngineImpl::snapshot(const char* path) {
    if (!canSnapshot()) return false;
    // Whenever basicVideo_ is set, videoDecoder_ was set earlier in the same build.
    return snapshotWriter_->saveSnapshot(basicVideo_, path, videoDecoder_);
}
