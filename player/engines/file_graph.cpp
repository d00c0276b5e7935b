// Building and dismantling the file engine's graph, and its graph events.
#include <windows.h>
#include <dshow.h>

#include "../../audio/filter/audio_decoder_control.h"
#include "../../audio/filter/audio_decoder_identity.h"
#include "../../platform/mpeg2_splitter/mpeg2_splitter_identity.h"
#include "../../platform/overlay_mixer/overlay_mixer_identity.h"
#include "../../video/filter/video_decoder_control.h"
#include "../../video/filter/video_decoder_identity.h"
#include "../framework/nx_frame.h"
#include "file_classes.h"
#include "file_playback_engine.h"
#include "mpeg1_helper_control.h"
#include "under_wine.h"
#include "wine_splitter_guard.h"

namespace {

// Nulls the pointer even when it was already null, so close can run any number of times, including
// on a half-built graph.
template <typename T>
void releaseAndClear(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Any creation failure yields null, so callers test the pointer and not an HRESULT; the caller
// owns the one reference returned.
IBaseFilter* createFilter(const CLSID& clsid) {
    IBaseFilter* filter = nullptr;
    if (FAILED(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&filter))))
        return nullptr;
    return filter;
}

// Creates a filter, adds it unnamed and asks it for one interface; false
// (nothing kept) when any step fails.
template <typename T>
bool addWithControl(IGraphBuilder* graph, const CLSID& clsid, const IID& iid, T*& control) {
    IBaseFilter* filter = createFilter(clsid);
    if (!filter) return false;
    bool ok = SUCCEEDED(graph->AddFilter(filter, nullptr)) &&
              SUCCEEDED(filter->QueryInterface(iid, reinterpret_cast<void**>(&control)));
    if (!ok) control = nullptr;
    // AddFilter took the graph's own reference, so this release leaves the filter alive in the
    // graph, and control holds a further reference.
    filter->Release();
    return ok;
}

}  // namespace

bool FilePlaybackEngineImpl::open(const char* path) {
    // A failure partway tears down whatever buildFileGraph already acquired, so a failed open
    // leaves the engine as close leaves it.
    if (buildFileGraph(path)) return true;
    close();
    return false;
}

bool FilePlaybackEngineImpl::buildFileGraph(const char* path) {
    // Closing first drops the previous graph's interfaces and host before new ones are stored in
    // the same fields.
    close();
    fileClass_ = FILE_CLASS_NONE;
    if (!path) return false;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph_))))
        return false;

    // Filters added before RenderFile are tried by RenderFile before registered ones; for example
    // "movie.VOB" adds the MPEG-2 set first.
    const int byExtension = fileClassByExtension(path);
    if (byExtension == FILE_CLASS_MPEG1) {
        // The class is recorded even when the helper could not be created; the MPEG-1 brightness
        // calls then depend on mpeg1Control_ staying null.
        addMpeg1Filters();
        fileClass_ = FILE_CLASS_MPEG1;
    } else if (byExtension == FILE_CLASS_MPEG2) {
        addMpeg2Filters();
        fileClass_ = FILE_CLASS_MPEG2;
        // What the MPEG-2 Splitter refuses fails to open rather than
        // going to Wine's own splitter, which can hang on it.
        if (runningUnderWine()) keepWineSplitterOut(graph_);
    }

    WCHAR wide[MAX_PATH];
    if (!widePath(path, wide, MAX_PATH)) return false;
    if (FAILED(graph_->RenderFile(wide, nullptr))) return false;

    // All six interfaces are required, and the chain stops at the first failure; open's close
    // releases those already taken.
    if (FAILED(graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&basicAudio_))) ||
        FAILED(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&mediaControl_))) ||
        FAILED(graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvent_))) ||
        FAILED(graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&mediaSeeking_))) ||
        FAILED(graph_->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&videoWindow_))) ||
        FAILED(graph_->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&basicVideo_))))
        return false;

    // A failing get_Visible marks the file audio-only even when its extension named an MPEG class.
    // A file with a video window and no known extension becomes FILE_CLASS_VIDEO.
    long visible = 0;
    if (SUCCEEDED(videoWindow_->get_Visible(&visible))) {
        if (fileClass_ == FILE_CLASS_NONE) fileClass_ = FILE_CLASS_VIDEO;
    } else {
        fileClass_ = FILE_CLASS_AUDIO_ONLY;
    }

    host_ = static_cast<VideoWindowHost*>(createComponent(COMPONENT_ID_VIDEO_WINDOW_HOST));
    if (!host_ || !host_->attachVideoWindow(videoWindow_)) return false;
    host_->setMessageCallback(onFileHostMessage, this);
    // Graph events arrive at the host's window as WM_FILEGRAPH_NOTIFY, and onFileHostMessage
    // routes them to processFileEvents.
    mediaEvent_->SetNotifyWindow(reinterpret_cast<OAHWND>(host_->getNotifyWindow()), WM_FILEGRAPH_NOTIFY, 0);
    return true;
}

void FilePlaybackEngineImpl::addMpeg1Filters() {
    IBaseFilter* converter = createFilter(CLSID_ColorSpaceConverter);
    if (!converter) return;
    graph_->AddFilter(converter, nullptr);
    converter->Release();

    IBaseFilter* helper = createFilter(CLSID_Mpeg1HelperFilter);
    if (!helper) return;
    // mpeg1Control_ is queried only when the helper joined the graph; otherwise it stays as close
    // left it, null.
    if (SUCCEEDED(graph_->AddFilter(helper, nullptr)) &&
        FAILED(helper->QueryInterface(IID_IMpeg1HelperControl, reinterpret_cast<void**>(&mpeg1Control_))))
        mpeg1Control_ = nullptr;
    helper->Release();
}

void FilePlaybackEngineImpl::addMpeg2Filters() {
    // Each later filter is tried only when the ones before it succeeded, so a missing video
    // decoder means no audio decoder, mixer or splitter.
    if (!addWithControl(graph_, CLSID_VideoDecoderFilter, IID_IVideoDecoderControl, videoDecoder_)) return;
    if (!addWithControl(graph_, CLSID_AudioDecoderFilter, IID_IAudioDecoderControl, audioDecoder_)) return;

    IBaseFilter* mixer = createFilter(kOverlayMixerClsid);
    if (!mixer) return;
    graph_->AddFilter(mixer, nullptr);
    mixer->Release();

    IBaseFilter* splitter = createFilter(kMpeg2SplitterClsid);
    if (!splitter) return;
    // streamSelect_ keeps its own reference, so the release below leaves the splitter reachable
    // for the stream calls.
    if (FAILED(splitter->QueryInterface(IID_IAMStreamSelect, reinterpret_cast<void**>(&streamSelect_))))
        streamSelect_ = nullptr;
    graph_->AddFilter(splitter, nullptr);
    splitter->Release();
}

void FilePlaybackEngineImpl::close() {
    // Stopping ends streaming before the interfaces that drive it are released. Clearing the
    // notify window stops further WM_FILEGRAPH_NOTIFY messages from reaching this engine.
    if (mediaControl_) mediaControl_->Stop();
    if (mediaEvent_) mediaEvent_->SetNotifyWindow(0, WM_FILEGRAPH_NOTIFY, 0);
    releaseAndClear(mpeg1Control_);
    releaseAndClear(streamSelect_);
    releaseAndClear(videoDecoder_);
    releaseAndClear(audioDecoder_);
    // The host is a component with its own release, not a COM interface, so it is cleared by hand.
    if (host_) host_->release();
    host_ = nullptr;
    releaseAndClear(basicVideo_);
    releaseAndClear(basicAudio_);
    releaseAndClear(videoWindow_);
    releaseAndClear(mediaEvent_);
    releaseAndClear(mediaControl_);
    releaseAndClear(mediaSeeking_);
    // The graph goes last, after every interface taken from it or from its filters.
    releaseAndClear(graph_);
    // The graph is stopped: a recorded "playing" would let the next file's
    // play look like a repeat.
    state_ = PLAYBACK_STATE_STOPPED;
}

void FilePlaybackEngineImpl::processFileEvents() {
    // Held for the whole drain: a host that closes the graph on a command
    // must not leave the loop on a released queue.
    IMediaEventEx* events = mediaEvent_;
    if (!events) return;
    events->AddRef();
    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    // With a timeout of 0 only events already queued are read; GetEvent fails once the queue is
    // empty.
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        if (code == EC_COMPLETE && host_) host_->postCommand(HOST_CMD_PLAYBACK_COMPLETE, 0, 0);
        // The parameters of every event are freed, including events that are not acted on.
        events->FreeEventParams(code, param1, param2);
    }
    events->Release();
}

void FilePlaybackEngineImpl::onFileHostMessage(unsigned message, WPARAM, LPARAM, void* context) {
    auto* engine = static_cast<FilePlaybackEngineImpl*>(context);
    // A notification that arrives for an engine without a graph is ignored, for example one still
    // queued after close.
    if (message == WM_FILEGRAPH_NOTIFY && engine && engine->graph_) engine->processFileEvents();
}
