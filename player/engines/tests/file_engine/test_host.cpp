/*
 * Supplies the engine's video window host and decoder extension as registered framework components
 * whose calls all land in one process-wide HostRecord. Each host's init creates a message-only
 * notification window whose procedure relays every message to the callback the engine set, and
 * makes that host the live one reached by liveGraph, liveNotifyWindow and liveGraphNotifies.
 * createEngineWithTestHosts registers the components once and clears the record before creating
 * the engine, so the record holds only that engine's calls.
 */
#include "test_host.h"

#include <evcode.h>

#include "player/framework/component_kinds.h"
#include "player/framework/nx_frame.h"

namespace {

class TestHost;
// Set by each host's init, so the latest host wins; a destructor clears it only while it still
// points at that host.
TestHost* live = nullptr;

class TestHost final : public OwnedComponent<VideoWindowHost, TestHost> {
public:
    ~TestHost() {
        // Checked before the window and video window are let go, since graphNotifies needs both of
        // them.
        hostRecord().calls.push_back(graphNotifies(nullptr) ? "release while notified" : "release");
        if (window_) DestroyWindow(window_);
        if (video_) video_->Release();
        --hostRecord().hostsAlive;
        if (live == this) live = nullptr;
    }
    bool init() override {
        // The window class is registered once per process; every later host reuses its atom.
        static const ATOM atom = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = relay;
            wc.hInstance = GetModuleHandleA(nullptr);
            wc.lpszClassName = "QuintaroTestHostNotify";
            return RegisterClassA(&wc);
        }();
        window_ = CreateWindowA(MAKEINTATOM(atom), "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                                nullptr);
        if (!window_) return false;
        // Lets relay find the host; messages that arrive before this line read a null pointer and
        // reach no callback.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ++hostRecord().hostsAlive;
        live = this;
        return true;
    }
    bool attachVideoWindow(IVideoWindow* window) override {
        hostRecord().calls.push_back("attachVideoWindow");
        // A refused window leaves video_ null, so graphNotifies answers false and liveGraph
        // answers null.
        if (hostRecord().refuseVideoWindow) return false;
        video_ = window;
        video_->AddRef();
        // Off screen: the tests watch the graph, not the picture.
        video_->put_AutoShow(OAFALSE);
        return true;
    }
    void hostSlot5() override {}
    void hostSlot6() override {}
    HWND getNotifyWindow() override {
        hostRecord().calls.push_back("getNotifyWindow");
        return window_;
    }
    void setMessageCallback(HostMessageCallback callback, void* context) override {
        hostRecord().calls.push_back("setMessageCallback");
        hostRecord().callback = callback;
        hostRecord().callbackContext = context;
        callback_ = callback;
        context_ = context;
    }
    void hostSlot9() override {}
    void hostSlot10() override {}
    void hostSlot11() override {}
    void hostSlot12() override {}
    void hostSlot13() override {}
    int postCommand(int command, int param1, int param2) override {
        hostRecord().calls.push_back("postCommand");
        hostRecord().commands.push_back({command, param1, param2});
        // Every command is accepted with 1.
        return 1;
    }

    IVideoWindow* video() const { return video_; }
    HWND window() const { return window_; }

    // What the graph posts to this window for an event raised now, after
    // the messages already waiting there are dropped.
    bool graphNotifies(MSG* posted) {
        IMediaEventSink* sink = nullptr;
        if (!video_ || !window_ || FAILED(video_->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))))
            return false;
        MSG message;
        // Waiting messages are dropped first, so the one message read after Notify belongs to the
        // EC_USER event.
        while (PeekMessageA(&message, window_, 0, 0, PM_REMOVE)) {
        }
        sink->Notify(EC_USER, 0, 0);
        sink->Release();
        const bool seen = PeekMessageA(&message, window_, 0, 0, PM_REMOVE);
        if (seen && posted) *posted = message;
        return seen;
    }

private:
    static LRESULT CALLBACK relay(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* host = reinterpret_cast<TestHost*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // The default procedure still handles each message after the callback has seen it.
        if (host && host->callback_) host->callback_(message, wParam, lParam, host->context_);
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    IVideoWindow* video_ = nullptr;
    HostMessageCallback callback_ = nullptr;
    void* context_ = nullptr;
};

class TestExtension final : public OwnedComponent<DecoderExtension, TestExtension> {
public:
    bool init() override { return true; }
    void applyToDecoder(int value, IVideoDecoderControl* decoder) override {
        // Only whether a decoder was given is kept, not the pointer itself.
        hostRecord().applied.push_back({value, decoder != nullptr});
    }
};

ComponentRecord hostComponentRecord, extensionComponentRecord;

}  // namespace

HostRecord& hostRecord() {
    // A function-local static: it outlives every host and keeps accumulating until clear()
    // replaces it.
    static HostRecord record;
    return record;
}

void registerTestComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    hostComponentRecord = {
        nullptr, nullptr, nullptr, TestHost::create, PROGRAM_RECORD_PRIORITY, COMPONENT_ID_VIDEO_WINDOW_HOST, 1};
    extensionComponentRecord = {
        nullptr, nullptr, nullptr, TestExtension::create, PROGRAM_RECORD_PRIORITY, COMPONENT_ID_DECODER_EXTENSION, 1};
    registerComponent(&hostComponentRecord);
    registerComponent(&extensionComponentRecord);
}

FilePlaybackEngine* createEngineWithTestHosts() {
    registerTestComponents();
    // Cleared after registration and before creation, so calls made while the engine is created
    // are the first ones recorded.
    hostRecord().clear();
    return static_cast<FilePlaybackEngine*>(createComponent(COMPONENT_ID_FILE_PLAYBACK_ENGINE));
}

size_t completionsPosted() {
    size_t n = 0;
    // Each comparison adds 1 or 0, so only completion commands are counted.
    for (const PostedCommand& c : hostRecord().commands) n += c.command == HOST_CMD_PLAYBACK_COMPLETE;
    return n;
}

IGraphBuilder* liveGraph() {
    if (!live || !live->video()) return nullptr;
    IGraphBuilder* graph = nullptr;
    // On failure QueryInterface leaves graph null; on success the caller holds one reference and
    // must release it.
    live->video()->QueryInterface(IID_IGraphBuilder, reinterpret_cast<void**>(&graph));
    return graph;
}

HWND liveNotifyWindow() { return live ? live->window() : nullptr; }

bool liveGraphNotifies(MSG* posted) { return live && live->graphNotifies(posted); }
