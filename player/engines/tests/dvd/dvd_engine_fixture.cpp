/*
 * Builds the fixture for the DVD engine tests: it registers the navigator, mixer, caption and
 * decoder libraries from the build tree, installs a recording video window host, and creates a
 * fresh engine for each test. The host writes what it sees into one process-wide HostLog, which
 * SetUp partly resets and the host's destructor empties. The engine's graph reaches the test only
 * through the video window the host was given. A CBT hook on the test thread records and dismisses
 * each dialog, running onBox while the dialog is up. The graph accessors cache counted interfaces
 * in graph_ and info2_, and TearDown drops them before it closes the engine.
 */
#include "dvd_engine_fixture.h"

#include <cstdlib>

#include "../../../framework/component_kinds.h"
#include "../../../framework/nx_frame.h"

// cbtHook is a static callback with no context, so it finds the running test through this pointer.
// SetUp sets it and TearDown clears it.
DvdEngineTest* currentDvdTest = nullptr;

namespace {

// Falls back to "." when the variable is unset. Each byte is copied into one wide character, so
// only ASCII paths convert unchanged.
std::wstring buildPath(const char* relative) {
    const char* build = std::getenv("QUINTARO_BUILD");
    std::string path = std::string(build ? build : ".") + "/" + relative;
    return std::wstring(path.begin(), path.end());
}

bool registerLibrary(const char* relative) {
    HMODULE module = LoadLibraryW(buildPath(relative).c_str());
    if (!module) return false;
    auto reg = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    // Success requires the export to exist and to return exactly S_OK, so S_FALSE counts as a
    // failure. The module is freed in either case.
    const bool ok = reg && reg() == S_OK;
    FreeLibrary(module);
    return ok;
}

// The host's notification window: relays the graph message to the engine.
LRESULT CALLBACK notifyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HostLog& log = hostLog();
    // Only the graph message is relayed, and only once the engine has set a callback. Every other
    // message gets default handling.
    if (message == WM_DVDGRAPH_NOTIFY && log.callback) {
        log.callback(message, wParam, lParam, log.context);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// One object per request, as the player's package makes its host: addRef
// does nothing and release destroys it, so an engine that counts on holding
// it by reference fails here as it would in the player.
class TestHost final : public OwnedComponent<VideoWindowHost, TestHost> {
public:
    bool init() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = notifyProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "DvdEngineTestHost";
        // The result is ignored, so a second host in the same process still creates its window
        // even if the class already exists.
        RegisterClassA(&wc);
        // A message-only window can receive sent messages but is never shown. It is published in
        // the log so sendGraphNotify can reach it.
        window_ = CreateWindowA("DvdEngineTestHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        hostLog().notifyWindow = window_;
        return window_ != nullptr;
    }
    ~TestHost() {
        // Releases the graph reference taken in attachVideoWindow and clears the log. A test can
        // therefore see, through a null notifyWindow, that close gave the host back.
        if (hostLog().graph) hostLog().graph->Release();
        hostLog().graph = nullptr;
        hostLog().callback = nullptr;
        hostLog().notifyWindow = nullptr;
        DestroyWindow(window_);
    }
    bool attachVideoWindow(IVideoWindow* window) override {
        ++hostLog().attached;
        window->put_AutoShow(OAFALSE);
        IBaseFilter* renderer = nullptr;
        // The graph's own video window, or a renderer's.
        if (SUCCEEDED(window->QueryInterface(IID_IFilterGraph, reinterpret_cast<void**>(&hostLog().graph))))
            return true;
        if (SUCCEEDED(window->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&renderer)))) {
            FILTER_INFO info{};
            if (SUCCEEDED(renderer->QueryFilterInfo(&info))) hostLog().graph = info.pGraph;
            renderer->Release();
        }
        return true;
    }
    void hostSlot5() override {}
    void hostSlot6() override {}
    HWND getNotifyWindow() override { return window_; }
    void setMessageCallback(HostMessageCallback callback, void* context) override {
        hostLog().callback = callback;
        hostLog().context = context;
    }
    void hostSlot9() override {}
    void hostSlot10() override {}
    void hostSlot11() override {}
    void hostSlot12() override {}
    void hostSlot13() override {}
    int postCommand(int command, int, int) override {
        // Only the command is recorded; every call reports success with 1.
        hostLog().commands.push_back(command);
        return 1;
    }

private:
    HWND window_ = nullptr;
};

// A zero id marks the record as not yet registered, which makes registerTestHost idempotent.
ComponentRecord hostRecord{};

}  // namespace

HostLog& hostLog() {
    // Built on first use, so the record is usable from any of these functions regardless of
    // initialisation order.
    static HostLog log;
    return log;
}

void registerTestHost() {
    if (hostRecord.id) return;
    hostRecord.priority = PROGRAM_RECORD_PRIORITY;
    hostRecord.id = COMPONENT_ID_VIDEO_WINDOW_HOST;
    hostRecord.create = TestHost::create;
    hostRecord.available = 1;
    registerComponent(&hostRecord);
}

std::string mediaPath(const std::string& name) {
    const char* m = std::getenv("QUINTARO_MEDIA");
    return std::string(m ? m : ".") + "/" + name;
}

std::string corpusDisc() { return mediaPath("dvd/basic/VIDEO_TS"); }

void DvdEngineTest::SetUpTestSuite() {
    registerTestHost();
    for (const char* library :
         {"platform/dvd_navigator/DvdNavigator.ax", "platform/overlay_mixer/OverlayMixer.ax",
          "platform/line21_decoder/Line21Decoder.ax", "video/filter/QuintaroVideo.ax", "audio/filter/QuintaroAudio.ax"})
        ASSERT_TRUE(registerLibrary(library)) << library;
}

void DvdEngineTest::SetUp() {
    // The tests need the media corpus. When the test is skipped, engine stays null and TearDown
    // handles that case.
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    currentDvdTest = this;
    hostLog().commands.clear();
    hostLog().attached = 0;
    // Clears any navigator switch a previous test left behind.
    SetEnvironmentVariableW(L"QUINTARO_DVDNAV_HIDE", nullptr);
    hook_ = SetWindowsHookExA(WH_CBT, cbtHook, nullptr, GetCurrentThreadId());
    engine = static_cast<DvdPlaybackEngine*>(createComponent(COMPONENT_ID_DVD_PLAYBACK_ENGINE));
    ASSERT_NE(engine, nullptr);
}

void DvdEngineTest::TearDown() {
    // The test's references go first, so closing the engine leaves no filter held by the test.
    forgetGraph();
    if (engine) {
        engine->close();
        engine->release();
    }
    engine = nullptr;
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    SetEnvironmentVariableW(L"QUINTARO_DVDNAV_HIDE", nullptr);
    currentDvdTest = nullptr;
}

LRESULT CALLBACK DvdEngineTest::cbtHook(int code, WPARAM wParam, LPARAM lParam) {
    DvdEngineTest* test = currentDvdTest;
    if (code == HCBT_ACTIVATE && test) {
        HWND window = reinterpret_cast<HWND>(wParam);
        char cls[32] = {};
        GetClassNameA(window, cls, sizeof cls);
        // Only standard dialogs are taken. openBoxes_ is raised around onBox, so a box shown from
        // inside onBox records a nesting of 1. EndDialog then returns the engine's call without a
        // click.
        if (std::string(cls) == "#32770") {
            char caption[256] = {}, text[1024] = {};
            GetWindowTextA(window, caption, sizeof caption);
            GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
            ShownBox box{caption, text, test->openBoxes_};
            test->boxes.push_back(box);
            ++test->openBoxes_;
            if (test->onBox) test->onBox(box);
            --test->openBoxes_;
            EndDialog(window, IDOK);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool DvdEngineTest::openDisc(const char* hide) {
    // An empty or null switch unsets the variable rather than setting it to an empty string.
    SetEnvironmentVariableA("QUINTARO_DVDNAV_HIDE", hide && *hide ? hide : nullptr);
    const bool ok = engine->open(corpusDisc().c_str());
    // Each open builds a new graph, so the cached interfaces would otherwise point into the old
    // one.
    forgetGraph();
    return ok;
}

bool DvdEngineTest::openDiscAt(const std::string& folder) {
    SetEnvironmentVariableA("QUINTARO_DVDNAV_HIDE", nullptr);
    const bool ok = engine->open(mediaPath(folder).c_str());
    forgetGraph();
    return ok;
}

void DvdEngineTest::forgetGraph() {
    if (graph_) graph_->Release();
    graph_ = nullptr;
    if (info2_) info2_->Release();
    info2_ = nullptr;
}

void DvdEngineTest::pump(DWORD ms) {
    const DWORD start = GetTickCount();
    // The do-while runs at least one pass even for 0 ms. The unsigned tick subtraction stays
    // correct across a tick-count wraparound.
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

bool DvdEngineTest::waitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        pump(0);
        // The condition is checked before the timeout, so a timeout of 0 still evaluates it once.
        if (condition()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(10);
    }
}

bool DvdEngineTest::playToMenu() {
    engine->play();
    return waitFor([&] {
        // Requires the engine's state 1 together with the navigator sitting in the manager menu.
        return engine->getState() == 1 && info2() && [&] {
            DVD_DOMAIN d{};
            return SUCCEEDED(info2()->GetCurrentDomain(&d)) && d == DVD_DOMAIN_VideoManagerMenu;
        }();
    });
}

IGraphBuilder* DvdEngineTest::graphOfEngine() {
    if (!graph_ && hostLog().graph)
        hostLog().graph->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graph_));
    return graph_;
}

OAFilterState DvdEngineTest::graphState() {
    IGraphBuilder* graph = graphOfEngine();
    IMediaControl* control = nullptr;
    // Returns -1 when there is no graph or no IMediaControl. GetState waits up to 2000 ms for a
    // pending transition.
    OAFilterState state = -1;
    if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)))) {
        control->GetState(2000, &state);
        control->Release();
    }
    return state;
}

IBaseFilter* DvdEngineTest::findFilter(const wchar_t* name) {
    IGraphBuilder* graph = graphOfEngine();
    IBaseFilter* filter = nullptr;
    if (!graph || FAILED(graph->FindFilterByName(name, &filter))) return nullptr;
    return filter;
}

IDvdInfo2* DvdEngineTest::info2() {
    if (info2_) return info2_;
    IBaseFilter* navigator = findFilter(L"DVD Navigator");
    if (!navigator) return nullptr;
    // Clearing info2_ on failure lets the next call try again.
    if (FAILED(navigator->QueryInterface(IID_IDvdInfo2, reinterpret_cast<void**>(&info2_)))) info2_ = nullptr;
    navigator->Release();
    return info2_;
}

void DvdEngineTest::notify(long code, LONG_PTR p1, LONG_PTR p2) {
    IGraphBuilder* graph = graphOfEngine();
    IMediaEventSink* sink = nullptr;
    // A failing assertion here returns only from notify, not from the test that called it.
    ASSERT_TRUE(graph && SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))));
    sink->Notify(code, p1, p2);
    sink->Release();
}

void DvdEngineTest::sendGraphNotify() {
    ASSERT_TRUE(hostLog().notifyWindow);
    // SendMessage runs notifyProc synchronously, so the engine has handled the queued events
    // before this returns.
    SendMessageA(hostLog().notifyWindow, WM_DVDGRAPH_NOTIFY, 0, 0);
}
