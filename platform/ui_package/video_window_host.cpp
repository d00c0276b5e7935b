#include "video_window_host.h"

#include <dvdmedia.h>
#include <uuids.h>

#include <string>
#include <vector>

#include "../../player/engines/under_wine.h"
#include "core/video_fit.h"
#include "drawing_place.h"
#include "ui_package.h"

namespace {

// The automation booleans of IVideoWindow.
constexpr long OA_TRUE = -1, OA_FALSE = 0;
constexpr const char* NOTIFY_CLASS = "QuintaroVideoHostNotify";
constexpr const char* FRAME_CLASS = "QuintaroVideoFrame";
// How often the renderer's drawing is checked to go where its window is:
// about once a picture, so that a wrong place is seldom seen.
constexpr UINT_PTR PLACE_TIMER = 1;
constexpr UINT PLACE_CHECK_MS = 40;

HWND videoArea = nullptr;
HWND commandWindow = nullptr;
VideoWindowHostImpl* newestHost = nullptr;

HINSTANCE thisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&setVideoHostWindows), &module);
    return module;
}

bool registerClass(const char* name, WNDPROC procedure, HBRUSH background) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = thisModule();
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.hbrBackground = background;
    windowClass.lpszClassName = name;
    return RegisterClassExA(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

LRESULT CALLBACK frameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SIZE && VideoWindowHostImpl::current()) VideoWindowHostImpl::current()->layout();
    return DefWindowProcA(window, message, wParam, lParam);
}

// The display shape an MPEG-2 type upstream of the renderer carries (the
// renderer's own type has square pixels): the first connected input whose
// format begins with a VIDEOINFOHEADER2 with a shape in it.
// The graph of a video window: the graph's own interface, or the renderer's.
IFilterGraph* graphOf(IVideoWindow* window) {
    IFilterGraph* graph = nullptr;
    if (SUCCEEDED(window->QueryInterface(IID_IFilterGraph, reinterpret_cast<void**>(&graph)))) return graph;
    IBaseFilter* renderer = nullptr;
    if (FAILED(window->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&renderer)))) return nullptr;
    FILTER_INFO info{};
    if (SUCCEEDED(renderer->QueryFilterInfo(&info))) graph = info.pGraph;
    renderer->Release();
    return graph;
}

bool findDisplayShape(IVideoWindow* window, long* aspectX, long* aspectY) {
    IFilterGraph* graph = graphOf(window);
    if (!graph) return false;
    bool found = false;
    IEnumFilters* filters = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&filters))) {
        for (IBaseFilter* filter = nullptr; !found && filters->Next(1, &filter, nullptr) == S_OK; filter->Release()) {
            IEnumPins* pins = nullptr;
            if (FAILED(filter->EnumPins(&pins))) continue;
            for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK; pin->Release()) {
                PIN_DIRECTION direction;
                AM_MEDIA_TYPE type{};
                if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_INPUT ||
                    FAILED(pin->ConnectionMediaType(&type)))
                    continue;
                if ((type.formattype == FORMAT_VideoInfo2 || type.formattype == FORMAT_MPEG2Video) && type.pbFormat &&
                    type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
                    auto info = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
                    if (info->dwPictAspectRatioX && info->dwPictAspectRatioY) {
                        *aspectX = long(info->dwPictAspectRatioX);
                        *aspectY = long(info->dwPictAspectRatioY);
                        found = true;
                    }
                }
                if (type.pbFormat) CoTaskMemFree(type.pbFormat);
                if (type.pUnk) type.pUnk->Release();
            }
            pins->Release();
        }
        filters->Release();
    }
    graph->Release();
    return found;
}

// The names of the graph's filters, for the trace: what a run really played through.
std::string filterNames(IVideoWindow* window) {
    std::string names;
    IFilterGraph* graph = graphOf(window);
    if (!graph) return names;
    IEnumFilters* filters = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&filters))) {
        for (IBaseFilter* filter = nullptr; filters->Next(1, &filter, nullptr) == S_OK; filter->Release()) {
            FILTER_INFO info{};
            if (FAILED(filter->QueryFilterInfo(&info))) continue;
            if (info.pGraph) info.pGraph->Release();
            char name[256];
            WideCharToMultiByte(CP_ACP, 0, info.achName, -1, name, sizeof name, nullptr, nullptr);
            // Filters added without a name are known by their class.
            CLSID clsid = GUID_NULL;
            filter->GetClassID(&clsid);
            wchar_t clsidText[40] = {};
            StringFromGUID2(clsid, clsidText, 40);
            char clsidName[40];
            WideCharToMultiByte(CP_ACP, 0, clsidText, -1, clsidName, sizeof clsidName, nullptr, nullptr);
            if (!names.empty()) names += ", ";
            names += std::string(name) + " " + clsidName;
        }
        filters->Release();
    }
    graph->Release();
    return names;
}

bool isMixingRenderer(IBaseFilter* filter) {
    CLSID clsid = GUID_NULL;
    return SUCCEEDED(filter->GetClassID(&clsid)) &&
           (IsEqualCLSID(clsid, CLSID_VideoMixingRenderer) || IsEqualCLSID(clsid, CLSID_VideoMixingRenderer9));
}

IPin* firstPin(IBaseFilter* filter, PIN_DIRECTION wanted) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    IPin* found = nullptr;
    for (IPin* pin = nullptr; !found && pins->Next(1, &pin, nullptr) == S_OK;) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}

void freeType(AM_MEDIA_TYPE& type) {
    if (type.pbFormat) CoTaskMemFree(type.pbFormat);
    if (type.pUnk) type.pUnk->Release();
    type = AM_MEDIA_TYPE{};
}

// Connects the upstream pin to the GDI renderer. A filter that only passes
// its input's type on (the Overlay Mixer) gets each type its own source
// offers in turn until the renderer takes one; without success its input
// goes back to the type it had.
bool connectPainting(IGraphBuilder* graph, IPin* upstream, IPin* painting) {
    if (SUCCEEDED(graph->Connect(upstream, painting))) return true;
    PIN_INFO info{};
    if (FAILED(upstream->QueryPinInfo(&info)) || !info.pFilter) return false;
    IPin* middle = firstPin(info.pFilter, PINDIR_INPUT);
    info.pFilter->Release();
    IPin* source = nullptr;
    AM_MEDIA_TYPE had{};
    bool connected = false;
    if (middle && SUCCEEDED(middle->ConnectedTo(&source)) && SUCCEEDED(middle->ConnectionMediaType(&had))) {
        IEnumMediaTypes* types = nullptr;
        if (SUCCEEDED(source->EnumMediaTypes(&types))) {
            AM_MEDIA_TYPE* offered = nullptr;
            while (!connected && types->Next(1, &offered, nullptr) == S_OK) {
                graph->Disconnect(source);
                graph->Disconnect(middle);
                connected = SUCCEEDED(graph->ConnectDirect(source, middle, offered)) &&
                            SUCCEEDED(graph->Connect(upstream, painting));
                freeType(*offered);
                CoTaskMemFree(offered);
            }
            types->Release();
        }
        if (!connected) {
            graph->Disconnect(source);
            graph->Disconnect(middle);
            graph->ConnectDirect(source, middle, &had);
        }
    }
    freeType(had);
    if (source) source->Release();
    if (middle) middle->Release();
    return connected;
}

// Under Wine the mixing renderers present through Direct3D, and under a
// bare X server (Xvfb) a Direct3D window that is a child shows nothing: only
// top-level ones paint. The old renderer draws with GDI and shows as a child.
// Puts the old renderer in the place of a stopped graph's mixing renderer,
// under the same name; on any failure the mixing renderer goes back. Only
// for a video window that is the graph's own: it follows whichever renderer
// the graph holds, while a renderer's own interface would be left behind.
void preferPaintingRenderer(IVideoWindow* window) {
    IGraphBuilder* graph = nullptr;
    if (!runningUnderWine() || FAILED(window->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graph))))
        return;
    IMediaControl* control = nullptr;
    OAFilterState state = State_Running;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
        control->GetState(0, &state);
        control->Release();
    }
    if (state != State_Stopped) {
        graph->Release();
        return;
    }
    IBaseFilter* mixing = nullptr;
    IEnumFilters* filters = nullptr;
    if (SUCCEEDED(graph->EnumFilters(&filters))) {
        for (IBaseFilter* filter = nullptr; !mixing && filters->Next(1, &filter, nullptr) == S_OK;) {
            if (isMixingRenderer(filter))
                mixing = filter;
            else
                filter->Release();
        }
        filters->Release();
    }
    IPin* input = mixing ? firstPin(mixing, PINDIR_INPUT) : nullptr;
    IPin* upstream = nullptr;
    AM_MEDIA_TYPE type{};
    FILTER_INFO info{};
    IBaseFilter* painting = nullptr;
    if (input && SUCCEEDED(input->ConnectedTo(&upstream)) && SUCCEEDED(input->ConnectionMediaType(&type)) &&
        SUCCEEDED(mixing->QueryFilterInfo(&info)) &&
        SUCCEEDED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&painting)))) {
        if (info.pGraph) info.pGraph->Release();
        graph->Disconnect(upstream);
        graph->Disconnect(input);
        graph->RemoveFilter(mixing);
        IPin* paintingInput = nullptr;
        bool placed = SUCCEEDED(graph->AddFilter(painting, info.achName)) &&
                      (paintingInput = firstPin(painting, PINDIR_INPUT)) &&
                      connectPainting(graph, upstream, paintingInput);
        if (paintingInput) paintingInput->Release();
        if (!placed) {
            graph->RemoveFilter(painting);
            graph->AddFilter(mixing, info.achName);
            graph->ConnectDirect(upstream, input, &type);
        }
        playerServices().trace("QuintaroUi playback: %s",
                               placed ? "picture through the GDI renderer" : "the GDI renderer refused the picture");
    }
    if (painting) painting->Release();
    freeType(type);
    if (upstream) upstream->Release();
    if (input) input->Release();
    if (mixing) mixing->Release();
    graph->Release();
}

}  // namespace

void setVideoHostWindows(HWND area, HWND command) {
    videoArea = area;
    commandWindow = command;
}

VideoWindowHostImpl* VideoWindowHostImpl::current() { return newestHost; }

VideoWindowHostImpl::VideoWindowHostImpl() { newestHost = this; }

VideoWindowHostImpl::~VideoWindowHostImpl() {
    detach();
    if (notifyWindow_) {
        SetWindowLongPtrA(notifyWindow_, GWLP_USERDATA, 0);
        DestroyWindow(notifyWindow_);
    }
    if (ownFrame_) DestroyWindow(ownFrame_);
    if (newestHost == this) newestHost = nullptr;
}

bool VideoWindowHostImpl::init() {
    if (!registerClass(NOTIFY_CLASS, notifyProcedure, nullptr)) return false;
    // A window of its own, not the main window: the messages it gets are the
    // graph's and the renderer's, for this host only.
    notifyWindow_ = CreateWindowExA(0, NOTIFY_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, thisModule(), nullptr);
    if (!notifyWindow_) return false;
    SetWindowLongPtrA(notifyWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return true;
}

bool VideoWindowHostImpl::attachVideoWindow(IVideoWindow* window) {
    if (!window) return false;
    detach();
    area_ = videoArea;
    if (!area_) {
        if (!ownFrame_ && registerClass(FRAME_CLASS, frameProcedure, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))))
            ownFrame_ =
                CreateWindowExA(0, FRAME_CLASS, "Quintaro video", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, thisModule(), nullptr);
        area_ = ownFrame_;
    }
    preferPaintingRenderer(window);
    window->AddRef();
    videoWindow_ = window;
    // An audio-only graph has a video window interface whose calls all fail:
    // it is kept all the same and nothing is shown.
    hasVideo_ = SUCCEEDED(window->put_Owner(reinterpret_cast<OAHWND>(area_)));
    if (hasVideo_) {
        window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        window->put_MessageDrain(reinterpret_cast<OAHWND>(notifyWindow_));
        readPictureShape();
        layout();
        window->put_Visible(OA_TRUE);
        if (ownFrame_) ShowWindow(ownFrame_, SW_SHOWNORMAL);
        if (runningUnderWine()) SetTimer(notifyWindow_, PLACE_TIMER, PLACE_CHECK_MS, nullptr);
    }
    playerServices().trace("QuintaroUi playback: video window attached (%s, %ldx%ld, aspect %ld:%ld)",
                           hasVideo_ ? "video" : "no video", videoWidth_, videoHeight_, aspectX_, aspectY_);
    playerServices().trace("QuintaroUi playback: graph: %s", filterNames(window).c_str());
    return true;
}

void VideoWindowHostImpl::detach() {
    if (!videoWindow_) return;
    KillTimer(notifyWindow_, PLACE_TIMER);
    // The renderer's window must not outlive its owner as a child of it.
    if (hasVideo_) {
        videoWindow_->put_Visible(OA_FALSE);
        videoWindow_->put_MessageDrain(0);
        videoWindow_->put_Owner(0);
    }
    videoWindow_->Release();
    videoWindow_ = nullptr;
    hasVideo_ = false;
}

void VideoWindowHostImpl::readPictureShape() {
    videoWidth_ = videoHeight_ = aspectX_ = aspectY_ = 0;
    IBasicVideo2* basic = nullptr;
    if (SUCCEEDED(videoWindow_->QueryInterface(IID_IBasicVideo2, reinterpret_cast<void**>(&basic)))) {
        basic->get_VideoWidth(&videoWidth_);
        basic->get_VideoHeight(&videoHeight_);
        if (FAILED(basic->GetPreferredAspectRatio(&aspectX_, &aspectY_))) aspectX_ = aspectY_ = 0;
        basic->Release();
    } else {
        IBasicVideo* plain = nullptr;
        if (SUCCEEDED(videoWindow_->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&plain)))) {
            plain->get_VideoWidth(&videoWidth_);
            plain->get_VideoHeight(&videoHeight_);
            plain->Release();
        }
    }
    // A renderer that reports the picture's pixels as its shape says nothing
    // of the display shape: the stream's own type does.
    long streamX = 0, streamY = 0;
    if ((aspectX_ <= 0 || aspectY_ <= 0 || (aspectX_ == videoWidth_ && aspectY_ == videoHeight_)) &&
        findDisplayShape(videoWindow_, &streamX, &streamY)) {
        aspectX_ = streamX;
        aspectY_ = streamY;
    }
}

void VideoWindowHostImpl::layout() {
    if (!videoWindow_ || !hasVideo_ || !area_) return;
    RECT client;
    GetClientRect(area_, &client);
    FitRect fit = fitPicture(client.right, client.bottom, videoWidth_, videoHeight_, aspectX_, aspectY_);
    RECT was = placed_;
    placed_ = {fit.left, fit.top, fit.left + fit.width, fit.top + fit.height};
    videoWindow_->SetWindowPosition(fit.left, fit.top, fit.width, fit.height);
    if (!EqualRect(&was, &placed_)) redrawPausedPicture();
}

// Wine's renderer does not draw a paused picture again when its window
// changes size: the host draws the renderer's current image into it.
void VideoWindowHostImpl::redrawPausedPicture() {
    if (!runningUnderWine()) return;
    IFilterGraph* graph = graphOf(videoWindow_);
    IMediaControl* control = nullptr;
    OAFilterState state = State_Stopped;
    bool paused = graph && SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) &&
                  control->GetState(0, &state) == S_OK && state == State_Paused;
    if (control) control->Release();
    if (graph) graph->Release();
    HWND picture = GetWindow(area_, GW_CHILD);
    IBasicVideo* basic = nullptr;
    if (!paused || !picture || FAILED(videoWindow_->QueryInterface(IID_IBasicVideo, reinterpret_cast<void**>(&basic))))
        return;
    // The renderer's own painting of the new size first, then the picture over it.
    UpdateWindow(picture);
    // Room for the largest image the picture's size can give (Wine answers
    // no size to a call without a buffer).
    long size = long(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)) + videoWidth_ * videoHeight_ * 4;
    std::vector<long> image((size_t(size) + sizeof(long) - 1) / sizeof(long));
    auto header = reinterpret_cast<const BITMAPINFOHEADER*>(image.data());
    if (videoWidth_ > 0 && videoHeight_ > 0 && SUCCEEDED(basic->GetCurrentImage(&size, image.data())) &&
        header->biSize >= sizeof(BITMAPINFOHEADER) && header->biWidth > 0 && header->biHeight != 0) {
        RECT client;
        GetClientRect(picture, &client);
        HDC dc = GetDC(picture);
        SetStretchBltMode(dc, COLORONCOLOR);
        const BYTE* bits = reinterpret_cast<const BYTE*>(header) + header->biSize +
                           (header->biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0) +
                           header->biClrUsed * sizeof(RGBQUAD);
        StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, header->biWidth,
                      header->biHeight < 0 ? -header->biHeight : header->biHeight, bits,
                      reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, SRCCOPY);
        ReleaseDC(picture, dc);
    }
    basic->Release();
}

// Wine can leave the renderer drawing where its window was on the way to
// its place (drawing_place.h): once mended, all that drawing went over is
// drawn again.
void VideoWindowHostImpl::keepPictureInPlace() {
    if (!videoWindow_ || !hasVideo_ || !area_) return;
    HWND picture = GetWindow(area_, GW_CHILD);
    if (!picture || !IsWindowVisible(picture) || !keepDrawingInPlace(picture)) return;
    playerServices().trace("QuintaroUi playback: the picture was drawn at an old place of its window; drawn again");
    RedrawWindow(GetAncestor(area_, GA_ROOT), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    redrawPausedPicture();
}

IFilterGraph* VideoWindowHostImpl::graph() const { return videoWindow_ ? graphOf(videoWindow_) : nullptr; }

void VideoWindowHostImpl::setVisible(bool visible) {
    if (videoWindow_ && hasVideo_) videoWindow_->put_Visible(visible ? OA_TRUE : OA_FALSE);
}

void VideoWindowHostImpl::setMessageCallback(HostMessageCallback callback, void* context) {
    callback_ = callback;
    context_ = context;
}

int VideoWindowHostImpl::postCommand(int command, int, int) {
    playerServices().trace("QuintaroUi playback: host command %d", command);
    // Queued: the engine goes on draining its events, and the command may
    // close its graph. Without a player window nothing acts on it: 0.
    if (!commandWindow) return 0;
    return PostMessageA(commandWindow, WM_HOST_COMMAND, WPARAM(command), 0) ? 1 : 0;
}

void VideoWindowHostImpl::toCallback(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (callback_) callback_(message, wParam, lParam, context_);
}

LPARAM VideoWindowHostImpl::videoWindowPointToVideo(LPARAM lParam) {
    int x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    int videoX, videoY;
    windowToVideo(x, y, placed_.right - placed_.left, placed_.bottom - placed_.top, videoWidth_, videoHeight_, &videoX,
                  &videoY);
    return MAKELPARAM(videoX, videoY);
}

void VideoWindowHostImpl::relayToEngine(unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE || message == WM_LBUTTONUP) {
        // From the area's coordinates into the video window's.
        int x = short(LOWORD(lParam)) - placed_.left, y = short(HIWORD(lParam)) - placed_.top;
        lParam = videoWindowPointToVideo(MAKELPARAM(x, y));
    }
    toCallback(message, wParam, lParam);
}

LRESULT VideoWindowHostImpl::onNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_FILEGRAPH_NOTIFY:
        case WM_DVDGRAPH_NOTIFY: toCallback(message, wParam, lParam); return 0;
        // What the renderer's message drain brings: the video window's own input.
        case WM_KEYUP: toCallback(message, wParam, lParam); return 0;
        case WM_KEYDOWN:
            if (commandWindow) PostMessageA(commandWindow, WM_PLAYER_VIDEO_KEY, wParam, lParam);
            return 0;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP: toCallback(message, wParam, videoWindowPointToVideo(lParam)); return 0;
        case WM_LBUTTONDBLCLK:
            if (commandWindow) PostMessageA(commandWindow, WM_PLAYER_VIDEO_DOUBLE_CLICK, wParam, lParam);
            return 0;
        case WM_HOST_COMMAND: return 0;  // no main window to act on it
        case WM_TIMER:
            if (wParam == PLACE_TIMER) keepPictureInPlace();
            return 0;
    }
    return DefWindowProcA(notifyWindow_, message, wParam, lParam);
}

LRESULT CALLBACK VideoWindowHostImpl::notifyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto host = reinterpret_cast<VideoWindowHostImpl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!host) return DefWindowProcA(window, message, wParam, lParam);
    return host->onNotifyMessage(message, wParam, lParam);
}
