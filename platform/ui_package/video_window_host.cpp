#include "video_window_host.h"

#include <dvdmedia.h>
#include <uuids.h>

#include <string>

#include "core/video_fit.h"
#include "ui_package.h"

namespace {

// The automation booleans of IVideoWindow.
constexpr long OA_TRUE = -1, OA_FALSE = 0;
constexpr const char* NOTIFY_CLASS = "QuintaroVideoHostNotify";
constexpr const char* FRAME_CLASS = "QuintaroVideoFrame";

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
    }
    playerServices().trace("QuintaroUi playback: video window attached (%s, %ldx%ld, aspect %ld:%ld)",
                           hasVideo_ ? "video" : "no video", videoWidth_, videoHeight_, aspectX_, aspectY_);
    playerServices().trace("QuintaroUi playback: graph: %s", filterNames(window).c_str());
    return true;
}

void VideoWindowHostImpl::detach() {
    if (!videoWindow_) return;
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
    placed_ = {fit.left, fit.top, fit.left + fit.width, fit.top + fit.height};
    videoWindow_->SetWindowPosition(fit.left, fit.top, fit.width, fit.height);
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
    // Queued: the engine goes on draining its events, and the command may close its graph.
    HWND target = commandWindow ? commandWindow : notifyWindow_;
    return PostMessageA(target, WM_HOST_COMMAND, WPARAM(command), 0) ? 1 : 0;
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
    }
    return DefWindowProcA(notifyWindow_, message, wParam, lParam);
}

LRESULT CALLBACK VideoWindowHostImpl::notifyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto host = reinterpret_cast<VideoWindowHostImpl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!host) return DefWindowProcA(window, message, wParam, lParam);
    return host->onNotifyMessage(message, wParam, lParam);
}
