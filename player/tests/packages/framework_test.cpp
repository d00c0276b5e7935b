// The framework with packages beside the program: this test program lies in
// a folder with three test packages and one file that is no library.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../../framework/localized_string.h"
#include "../../framework/nx_frame.h"

namespace {

// A debug viewer on its own thread, present before the framework starts.
struct ViewerWindow {
    std::thread thread;
    std::atomic<HWND> window{nullptr};
    DWORD threadId = 0;
    std::vector<std::pair<DWORD, std::string>> records;

    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            auto self = reinterpret_cast<ViewerWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
            auto record = reinterpret_cast<COPYDATASTRUCT*>(lParam);
            self->records.emplace_back(record->cbData, std::string(static_cast<char*>(record->lpData)));
            return TRUE;
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    void start() {
        thread = std::thread([this] {
            WNDCLASSA windowClass{};
            windowClass.lpfnWndProc = procedure;
            windowClass.lpszClassName = TRACE_VIEWER_CLASS;
            RegisterClassA(&windowClass);
            HWND hwnd = CreateWindowExA(0, TRACE_VIEWER_CLASS, TRACE_VIEWER_TITLE, 0, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            threadId = GetCurrentThreadId();
            window = hwnd;
            MSG message;
            while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
            DestroyWindow(hwnd);
        });
        while (!window) Sleep(5);
    }
    void stop() {
        PostThreadMessageA(threadId, WM_QUIT, 0, 0);
        thread.join();
    }
};

ViewerWindow viewer;

const char* packageLog() {
    auto log = reinterpret_cast<const char* (*)()>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("order_package.dll"), "orderPackageLog")));
    return log ? log() : "(no order package)";
}

class FrameworkEnvironment : public testing::Environment {
public:
    void SetUp() override {
        viewer.start();
        ASSERT_TRUE(initFramework());
        ASSERT_TRUE(initFramework());  // a second call returns at once
    }
    void TearDown() override { viewer.stop(); }
};
const auto* environment = testing::AddGlobalTestEnvironment(new FrameworkEnvironment);

}  // namespace

TEST(Framework, InitHooksRunInPriorityOrderLaterEqualsFirst) {
    // H above the program's records, then C, B, A (registered later, so
    // first among equals) before the program's own, L after them, then the
    // low ones.
    EXPECT_STREQ(packageLog(), "init H;init C;init B;init A;init L;init F;");
    std::vector<uint32_t> ids;
    for (const ComponentRecord* record = priorityListHead(); record; record = record->next) ids.push_back(record->id);
    std::vector<uint32_t> expected = {0x7004,
                                      0x7003,
                                      0x7002,
                                      0x7001,
                                      COMPONENT_ID_APP_INSTANCE_ENGINE,
                                      COMPONENT_ID_DOWNLOADER,
                                      COMPONENT_ID_SNAPSHOT_WRITER,
                                      COMPONENT_ID_DVD_PLAYBACK_ENGINE,
                                      COMPONENT_ID_SYSTEM_UTILITIES,
                                      COMPONENT_ID_FILE_PLAYBACK_ENGINE,
                                      COMPONENT_ID_SETTINGS_STORE,
                                      COMPONENT_ID_MULTI_LANGUAGE_ENGINE,
                                      0x7005,
                                      0x7008,
                                      0x7007,
                                      0x7006,
                                      0x7101};
    EXPECT_EQ(ids, expected);
}

TEST(Framework, AvailabilityAndCreation) {
    struct Case {
        uint32_t id;
        bool created;
    } cases[] = {
        {0x7001, true},    // hook true
        {0x7006, false},   // hook false: unavailable
        {0x7007, true},    // no hook: available
        {0x7008, false},   // no factory
        {0x12345, false},  // no record
        {COMPONENT_ID_DVD_PLAYBACK_ENGINE, true},
        {COMPONENT_ID_SETTINGS_STORE, true},
    };
    for (const Case& c : cases) {
        Component* component = createComponent(c.id);
        EXPECT_EQ(component != nullptr, c.created) << std::hex << c.id;
        if (component) component->release();
    }
    EXPECT_EQ(findComponent(0x7006)->available, 0);
    EXPECT_EQ(findComponent(0x7007)->available, 1);
}

TEST(Framework, PackageEntryPointsAndUnloading) {
    // both_names exports both names: only the decorated one is called.
    EXPECT_NE(findComponent(0x7101), nullptr);
    EXPECT_EQ(findComponent(0x7102), nullptr);
    // The library without entry point was loaded and unloaded again; the
    // file that is no library was skipped.
    EXPECT_EQ(GetModuleHandleA("no_entry_package.dll"), nullptr);
    EXPECT_NE(GetModuleHandleA("order_package.dll"), nullptr);
    EXPECT_EQ(connectedPackageCount(), 2);
}

TEST(Framework, ProgramDirIsTheProgramsFolderWithoutBackslash) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    *strrchr(path, '\\') = '\0';
    EXPECT_STREQ(getProgramDir(), path);
    EXPECT_EQ(getProgramDir(), services().getProgramDir());  // cached
}

TEST(Framework, TraceSendsTextWithItsZero) {
    size_t before = viewer.records.size();
    EXPECT_EQ(services().trace("%s", "0123456789"), 10);
    EXPECT_EQ(services().trace("%d-%s", 42, "x"), 4);
    // A text longer than the buffer is cut to 4095 characters.
    std::string longText(5000, 'q');
    EXPECT_EQ(services().trace("%s", longText.c_str()), 4095);
    ASSERT_EQ(viewer.records.size(), before + 3);
    EXPECT_EQ(viewer.records[before].first, 11u);
    EXPECT_EQ(viewer.records[before].second, "0123456789");
    EXPECT_EQ(viewer.records[before + 1].second, "42-x");
    EXPECT_EQ(viewer.records[before + 2].first, 4096u);
    EXPECT_EQ(viewer.records[before + 2].second, std::string(4095, 'q'));
}

TEST(Framework, IdIndexGrowsBy64AndSortsUnsigned) {
    IdIndexView before = idIndexView();
    ASSERT_LT(before.count, 64u);
    static std::vector<ComponentRecord> extra(80);
    // Ids around the sign bit and duplicates of none: descending order of
    // registration, so every insertion moves entries.
    for (size_t i = 0; i < extra.size(); ++i) {
        extra[i] = {};
        extra[i].id = i % 2 ? 0x80000000u + static_cast<uint32_t>(extra.size() - i)
                            : 0x7FFFFF00u + static_cast<uint32_t>(extra.size() - i);
        extra[i].priority = 5;
        extra[i].available = 1;
        size_t countBefore = idIndexView().count;
        registerComponent(&extra[i]);
        IdIndexView after = idIndexView();
        EXPECT_EQ(after.count, countBefore + 1);
        // The 65th entry grows the index to 128.
        EXPECT_EQ(after.capacity, after.count <= 64 ? 64u : 128u);
    }
    IdIndexView index = idIndexView();
    for (size_t i = 1; i < index.count; ++i) ASSERT_LT(index.entries[i - 1]->id, index.entries[i]->id) << i;
    EXPECT_EQ(index.entries[index.count - 1]->id, 0x80000000u + 79);
    for (ComponentRecord& record : extra) EXPECT_EQ(findComponent(record.id), &record);
    // A record registered after the init pass keeps its own availability.
    EXPECT_EQ(findComponent(extra[0].id)->available, 1);
}

TEST(Framework, AddStringsPrependsWholeChains) {
    LocalizedString* older = nullptr;
    getStrings(&older);
    ASSERT_NE(older, nullptr);
    static StringChain x{nullptr}, y{nullptr};
    static LocalizedString x1(x, "X1"), x2(x, "X2"), y1(y, "Y1");
    addStrings(x.head);
    addStrings(y.head);
    addStrings(nullptr);
    LocalizedString* head = nullptr;
    EXPECT_EQ(getStrings(&head), &head);
    ASSERT_EQ(head, &y1);
    EXPECT_EQ(y1.next, &x1);
    EXPECT_EQ(x1.next, &x2);
    EXPECT_EQ(x2.next, older);
}

// Last: shutting down runs the exit hooks in the reverse of the init order
// and leaves nothing to create.
TEST(Framework, ZzShutdownReversesTheOrder) {
    std::string initOnly = packageLog();
    HMODULE order = GetModuleHandleA("order_package.dll");
    ASSERT_NE(order, nullptr);
    auto log = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(order, "orderPackageLog")));
    // Keep the package mapped to read its log after the unload.
    HMODULE pinned = LoadLibraryA("order_package.dll");
    shutdownFramework();
    EXPECT_STREQ(log(), (initOnly + "exit F;exit L;exit A;exit B;exit C;exit H;").c_str());
    EXPECT_EQ(createComponent(COMPONENT_ID_SETTINGS_STORE), nullptr);
    EXPECT_EQ(createComponent(0x7001), nullptr);
    EXPECT_EQ(idIndexView().count, 0u);
    EXPECT_EQ(connectedPackageCount(), 0);
    FreeLibrary(pinned);
    shutdownFramework();  // a second call does nothing
}
