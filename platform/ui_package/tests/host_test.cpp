// The package's video window host and decoder extension in process under
// Wine: the package connected to a table of the test's own, a real graph
// rendered from a corpus file, the renderer's window placed in a test
// window, graph notifications, keys and mouse relayed, commands queued.

#include <windows.h>
#include <dshow.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../player/framework/localized_string.h"
#include "../../../video/filter/video_decoder_control.h"
#include "../core/video_fit.h"
#include "../decoder_extension.h"
#include "../video_window_host.h"
#include "harness/message_pump.h"

// The package's entry point. Given the test's table, it registers its components through
// registerRecord.
extern "C" void WINAPI Nx_ConnectPackage(const ServiceTable* services);

namespace {

// Keyed by component id. A second record with the same id replaces the first.
std::map<uint32_t, ComponentRecord*> records;

void registerRecord(ComponentRecord* record) { records[record->id] = record; }
// An unknown id gives nullptr. Otherwise each call asks the record to create a new component.
Component* createById(uint32_t id) {
    auto found = records.find(id);
    return found == records.end() ? nullptr : found->second->create();
}
// Prints the formatted trace line to stdout and adds a newline.
int traceLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    return 0;
}
// These three entries do no work: the program directory is the current one, no strings are added,
// and getStrings hands back its argument.
const char* programDir() { return "."; }
void addStrings(LocalizedString*) {}
LocalizedString** getStrings(LocalizedString** out) { return out; }
// Aggregate initialisation is positional, so these entries must follow the field order of
// ServiceTable.
const ServiceTable table = {registerRecord, createById, traceLine, programDir, addStrings, getStrings};

// When QUINTARO_BUILD is unset, paths are relative to the current directory.
std::string buildPath(const char* relative) {
    const char* build = std::getenv("QUINTARO_BUILD");
    return std::string(build ? build : ".") + "/" + relative;
}
// Widens each char by value, so only ASCII text converts faithfully.
std::wstring wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Loads the library, runs its DllRegisterServer export, and unloads it. The result is false on a
// failed load, a missing export, or any result other than S_OK, including S_FALSE.
bool registerLibrary(const char* library) {
    HMODULE module = LoadLibraryW(wide(buildPath(library)).c_str());
    if (!module) return false;
    auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    bool ok = f && f() == S_OK;
    FreeLibrary(module);
    return ok;
}

// What reached the test's command window and the engine's callback.
struct Seen {
    // commandMessages and commandParams grow together, so the same index describes one message;
    // the callback pair works the same way.
    std::vector<UINT> commandMessages;
    std::vector<WPARAM> commandParams;
    std::vector<UINT> callbackMessages;
    std::vector<LPARAM> callbackParams;
    int completes = 0;
    // Borrowed from the graph by the rendering test, which releases it and sets it back to null at
    // its end.
    IMediaEventEx* events = nullptr;
} seen;

// Records only the three player messages and answers them with 0. Everything else goes to the
// default procedure.
LRESULT CALLBACK commandProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOST_COMMAND || message == WM_PLAYER_VIDEO_KEY || message == WM_PLAYER_VIDEO_DOUBLE_CLICK) {
        seen.commandMessages.push_back(message);
        seen.commandParams.push_back(wParam);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Set before the callback is registered, because engineCallback posts the completion through it.
VideoWindowHost* hostForCallback = nullptr;

// Drains the graph's events as an engine does, and posts the end as a command.
void engineCallback(unsigned message, WPARAM, LPARAM lParam, void* context) {
    // The context must be the &seen that was passed to setMessageCallback.
    EXPECT_EQ(context, &seen);
    seen.callbackMessages.push_back(message);
    seen.callbackParams.push_back(lParam);
    if (message != WM_FILEGRAPH_NOTIFY || !seen.events) return;
    long code;
    LONG_PTR p1, p2;
    // A timeout of 0 drains the queued events without waiting. Each event's parameters are freed,
    // including those of EC_COMPLETE.
    while (seen.events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        if (code == EC_COMPLETE) {
            ++seen.completes;
            // The completion goes back through the host, so it reaches the commands window as a
            // queued WM_HOST_COMMAND.
            hostForCallback->postCommand(HOST_CMD_PLAYBACK_COMPLETE, 0, 0);
        }
        seen.events->FreeEventParams(code, p1, p2);
    }
}

class HostTest : public ::testing::Test {
protected:
    // The package is connected only while records is empty; because records outlives each test,
    // this happens once per process. seen is reset for every test.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        if (records.empty()) Nx_ConnectPackage(&table);
        seen = Seen{};
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = commandProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "HostTestWindow";
        // A repeated SetUp finds the class already registered; the result is ignored and the
        // earlier registration stays in use.
        RegisterClassA(&windowClass);
        // AdjustWindowRect grows the frame so that the client area comes out at 800x450, an exact
        // 16:9.
        RECT frame = {0, 0, 800, 450};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        area = CreateWindowA("HostTestWindow", "area", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                             frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, nullptr, nullptr);
        // HWND_MESSAGE makes a message-only window: it receives posted commands and is never
        // shown.
        commands = CreateWindowA("HostTestWindow", "commands", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(area && commands);
        setVideoHostWindows(area, commands);
    }
    // The host forgets the windows before they are destroyed, so nothing is posted to a dead
    // handle.
    void TearDown() override {
        setVideoHostWindows(nullptr, nullptr);
        DestroyWindow(area);
        DestroyWindow(commands);
        CoUninitialize();
    }

    HWND area = nullptr, commands = nullptr;
};

TEST_F(HostTest, ThePackageRegistersItsThreeComponents) {
    for (uint32_t id : {COMPONENT_ID_MAIN_UI, COMPONENT_ID_VIDEO_WINDOW_HOST, COMPONENT_ID_DECODER_EXTENSION}) {
        ASSERT_EQ(records.count(id), 1u) << id;
        // Every component is expected at the same priority value.
        EXPECT_EQ(records[id]->priority, 0x80000000u);
    }
}

TEST_F(HostTest, HoldsTheRendererWindowAtThePicturesShapeAndRelaysItsMessages) {
    // The splitter and the decoder filter are registered first so that RenderFile can build a
    // graph for the file.
    ASSERT_TRUE(registerLibrary("platform/mpeg2_splitter/Mpeg2Splitter.ax"));
    ASSERT_TRUE(registerLibrary("video/filter/QuintaroVideo.ax"));
    IGraphBuilder* graph = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(&graph)));
    // 720x576 pixels shown 16:9.
    std::wstring file = wide(std::string(std::getenv("QUINTARO_MEDIA")) + "/player/wide.m2v");
    ASSERT_HRESULT_SUCCEEDED(graph->RenderFile(file.c_str(), nullptr));
    IVideoWindow* videoWindow = nullptr;
    IMediaControl* control = nullptr;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&videoWindow)));
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)));
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&seen.events)));

    auto host = static_cast<VideoWindowHost*>(createById(COMPONENT_ID_VIDEO_WINDOW_HOST));
    ASSERT_NE(host, nullptr);
    hostForCallback = host;
    // A null video window is refused.
    EXPECT_FALSE(host->attachVideoWindow(nullptr));
    ASSERT_TRUE(host->attachVideoWindow(videoWindow));
    host->setMessageCallback(engineCallback, &seen);
    HWND notify = host->getNotifyWindow();
    ASSERT_NE(notify, nullptr);
    // Graph events now arrive at the host's notify window as WM_FILEGRAPH_NOTIFY, and the host
    // hands them to engineCallback.
    ASSERT_HRESULT_SUCCEEDED(seen.events->SetNotifyWindow(reinterpret_cast<OAHWND>(notify), WM_FILEGRAPH_NOTIFY, 0));

    OAHWND owner = 0, drain = 0;
    long style = 0, left, top, width, height;
    EXPECT_HRESULT_SUCCEEDED(videoWindow->get_Owner(&owner));
    EXPECT_EQ(reinterpret_cast<HWND>(owner), area);
    EXPECT_HRESULT_SUCCEEDED(videoWindow->get_WindowStyle(&style));
    EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS), WS_CHILD | WS_CLIPSIBLINGS);
    EXPECT_EQ(style & WS_CAPTION, 0);
    EXPECT_HRESULT_SUCCEEDED(videoWindow->get_MessageDrain(&drain));
    // The drain is the notify window, which is how the renderer's input reaches the host.
    EXPECT_EQ(reinterpret_cast<HWND>(drain), notify);
    // At the stream's 16:9 shape, not its pixels' 5:4, centred in the area;
    // resized with it.
    auto current = VideoWindowHostImpl::current();
    ASSERT_NE(current, nullptr);
    // The first size already has the picture's 16:9 shape; the second is taller than 16:9, so the
    // picture has to be centred.
    for (SIZE size : {SIZE{800, 450}, SIZE{640, 480}}) {
        RECT frame = {0, 0, size.cx, size.cy};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(area, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        // Layout runs directly, so the placement is redone before it is read, without waiting for
        // resize messages.
        current->layout();
        RECT client;
        GetClientRect(area, &client);
        FitRect expected = fitPicture(client.right, client.bottom, 0, 0, 16, 9);
        // The renderer's window itself, in the area's client coordinates
        // (Wine's GetWindowPosition counts from the parent's frame).
        HWND child = GetWindow(area, GW_CHILD);
        ASSERT_NE(child, nullptr);
        RECT placedRect;
        GetWindowRect(child, &placedRect);
        // A null source means screen coordinates; the RECT's two corners are mapped into the
        // area's client coordinates.
        MapWindowPoints(nullptr, area, reinterpret_cast<POINT*>(&placedRect), 2);
        left = placedRect.left;
        top = placedRect.top;
        width = placedRect.right - placedRect.left;
        height = placedRect.bottom - placedRect.top;
        EXPECT_EQ(width, expected.width) << size.cx;
        EXPECT_EQ(height, expected.height) << size.cx;
        EXPECT_EQ(left, expected.left) << size.cx;
        EXPECT_EQ(top, expected.top) << size.cx;
        // Allows a 16-unit rounding slack; for example, 800x450 gives 7200 - 7200 = 0.
        EXPECT_LE(std::abs(width * 9 - height * 16), 16) << width << "x" << height;
    }
    RECT shown;
    GetClientRect(area, &shown);
    // This is the placement for the last size tried, 640x480.
    FitRect placed = fitPicture(shown.right, shown.bottom, 0, 0, 16, 9);

    // The video window's input through the drain: keys up and the mouse to
    // the engine, the mouse in the picture's own pixels (720x576 whatever
    // the size shown); keys down and double clicks to the player's window.
    PostMessageA(notify, WM_KEYUP, VK_RETURN, 0);
    // The middle of the shown picture, which is expected back scaled to the 720x576 frame.
    PostMessageA(notify, WM_MOUSEMOVE, 0, MAKELPARAM(placed.width / 2, placed.height / 2));
    PostMessageA(notify, WM_LBUTTONUP, 0, MAKELPARAM(placed.width - 1, 0));
    PostMessageA(notify, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(notify, WM_LBUTTONDBLCLK, 0, 0);
    // Messages posted to the notify window on this thread are only dispatched while it pumps.
    pumpMessagesUntil([] { return seen.callbackMessages.size() >= 3 && seen.commandMessages.size() >= 2; }, 5000);
    ASSERT_GE(seen.callbackMessages.size(), 3u);
    EXPECT_EQ(seen.callbackMessages[0], UINT(WM_KEYUP));
    EXPECT_EQ(seen.callbackMessages[1], UINT(WM_MOUSEMOVE));
    // For a 640x360 picture, this is 320 * 720 / 640 = 360 and 180 * 576 / 360 = 288.
    EXPECT_EQ(seen.callbackParams[1],
              MAKELPARAM(placed.width / 2 * 720 / placed.width, placed.height / 2 * 576 / placed.height));
    EXPECT_EQ(seen.callbackMessages[2], UINT(WM_LBUTTONUP));
    // Integer division truncates: with a width of 640, 639 * 720 / 640 = 718.875, which becomes
    // 718.
    EXPECT_EQ(seen.callbackParams[2], MAKELPARAM((placed.width - 1) * 720 / placed.width, 0));
    // Only the key-down and the double click go to the commands window; the key-up and the mouse
    // moves go to the callback.
    ASSERT_EQ(seen.commandMessages.size(), 2u);
    EXPECT_EQ(seen.commandMessages[0], WM_PLAYER_VIDEO_KEY);
    EXPECT_EQ(seen.commandParams[0], WPARAM(VK_SPACE));
    EXPECT_EQ(seen.commandMessages[1], WM_PLAYER_VIDEO_DOUBLE_CLICK);
    // Cleared so that the next check sees only the end-of-stream command.
    seen.commandMessages.clear();
    seen.commandParams.clear();

    // The graph's notifications reach the callback on this thread; the end
    // comes back to the player's window as a queued command.
    ASSERT_HRESULT_SUCCEEDED(control->Run());
    // Allows up to a minute for the stream to play to its end.
    EXPECT_TRUE(pumpMessagesUntil([] { return !seen.commandMessages.empty(); }, 60000));
    EXPECT_EQ(seen.completes, 1);
    ASSERT_EQ(seen.commandMessages.size(), 1u);
    EXPECT_EQ(seen.commandMessages[0], WM_HOST_COMMAND);
    EXPECT_EQ(seen.commandParams[0], WPARAM(HOST_CMD_PLAYBACK_COMPLETE));
    control->Stop();
    // Detached so the graph posts nothing more to the host's notify window.
    seen.events->SetNotifyWindow(0, WM_FILEGRAPH_NOTIFY, 0);

    // Given back, the host leaves the renderer's window without an owner.
    host->release();
    EXPECT_EQ(VideoWindowHostImpl::current(), nullptr);
    // Preset to a non-zero value, so a get_Owner call that writes nothing fails the check.
    owner = 1;
    videoWindow->get_Owner(&owner);
    EXPECT_EQ(owner, 0);
    seen.events->Release();
    seen.events = nullptr;
    videoWindow->Release();
    control->Release();
    graph->Release();
}

// An empty graph still gives an IVideoWindow, which the host accepts while reporting that there is
// no video.
TEST_F(HostTest, AGraphWithoutVideoIsTakenWithNothingShown) {
    IGraphBuilder* graph = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                              reinterpret_cast<void**>(&graph)));
    IVideoWindow* videoWindow = nullptr;
    ASSERT_HRESULT_SUCCEEDED(graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&videoWindow)));
    auto host = static_cast<VideoWindowHost*>(createById(COMPONENT_ID_VIDEO_WINDOW_HOST));
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->attachVideoWindow(videoWindow));
    EXPECT_FALSE(VideoWindowHostImpl::current()->hasVideo());
    // Without a player window the command goes nowhere, and says so.
    setVideoHostWindows(nullptr, nullptr);
    // With no windows set, postCommand returns 0 and queues nothing.
    EXPECT_EQ(host->postCommand(HOST_CMD_DVD_ERROR, 0, 0), 0);
    // Pumps for 100 ms so that any stray post would have time to arrive.
    pumpMessagesFor(100);
    EXPECT_TRUE(seen.commandMessages.empty());
    host->release();
    videoWindow->Release();
    graph->Release();
}

// Counts the caption switches; every other operation is refused.
struct CaptionRecorder : IVideoDecoderControl {
    std::vector<BOOL> switches;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE getBrightness(signed char*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setBrightness(BYTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getDeinterlaceMode(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setDeinterlaceMode(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getFilmDetection(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setFilmDetection(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getAspectOverride(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setAspectOverride(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getSourceRect(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setSourceRect(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getTargetRect(RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setTargetRect(const RECT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getCurrentFrame(BYTE**, LONG*, LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setFrameCallback(FrameCallback) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE enableClosedCaptions(BOOL enable) override {
        switches.push_back(enable);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE getContrast(BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setContrast(BYTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getFlip(BYTE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setFlip(BYTE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE getStrideAdjust(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE setStrideAdjust(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE arePinsConnected(BYTE*) override { return E_NOTIMPL; }
};

TEST_F(HostTest, TheDecoderExtensionSwitchesCaptionsAndIgnoresTheRest) {
    auto extension = static_cast<DecoderExtension*>(createById(COMPONENT_ID_DECODER_EXTENSION));
    ASSERT_NE(extension, nullptr);
    CaptionRecorder decoder;
    // Of these five calls, only the first two reach the recorder: unknown codes and a null decoder
    // record nothing.
    extension->applyToDecoder(DECODER_EXTENSION_CAPTIONS_ON, &decoder);
    extension->applyToDecoder(DECODER_EXTENSION_CAPTIONS_OFF, &decoder);
    extension->applyToDecoder(7, &decoder);
    extension->applyToDecoder(-1, &decoder);
    extension->applyToDecoder(DECODER_EXTENSION_CAPTIONS_ON, nullptr);
    EXPECT_EQ(decoder.switches, (std::vector<BOOL>{TRUE, FALSE}));
    extension->release();
}

}  // namespace
