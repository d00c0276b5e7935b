// Quintaro.exe started for real, as processes under Wine: the hand-over to
// the first instance's window, the order of later instances, a first
// instance that has not published its window or dies, and the start-up box.
// What the windows receive comes back through the debug viewer's log.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../shared/program_string_table.h"

namespace {

std::string testDir() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    *strrchr(path, '\\') = '\0';
    return path;
}

const std::string realDir = testDir() + "\\..\\..\\bin";
const std::string gatedDir = testDir() + "\\gated";
const std::string noUiDir = testDir() + "\\noui";
const std::string logPath = testDir() + "\\trace.log";

struct Process {
    PROCESS_INFORMATION info{};
    bool running(DWORD waitMs = 0) const { return WaitForSingleObject(info.hProcess, waitMs) == WAIT_TIMEOUT; }
    // The exit code, or -1 when it has not ended within the time.
    long exitCode(DWORD waitMs) const {
        if (WaitForSingleObject(info.hProcess, waitMs) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        return static_cast<long>(code);
    }
    void kill() const {
        if (running()) TerminateProcess(info.hProcess, 99);
        WaitForSingleObject(info.hProcess, 5000);
    }
    ~Process() {
        if (info.hProcess) {
            kill();
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
};

// Starts a program with arguments; environment variables given as NAME=VALUE
// are set for the child alone.
std::unique_ptr<Process> start(const std::string& program, const std::string& arguments,
                               const std::vector<std::pair<const char*, const char*>>& environment = {}) {
    for (auto& [name, value] : environment) SetEnvironmentVariableA(name, value);
    std::string line = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    auto process = std::make_unique<Process>();
    BOOL made = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process->info);
    for (auto& [name, value] : environment) SetEnvironmentVariableA(name, nullptr);
    EXPECT_TRUE(made) << program << " " << GetLastError();
    return process;
}

bool waitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// The texts the viewer has received since the log was last cleared.
std::vector<std::string> traced() {
    std::vector<std::string> lines;
    HANDLE file = CreateFileA(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) break;
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        std::string traceText = tab == std::string::npos ? line : line.substr(tab + 1);
        // Each record the viewer received holds the text and its zero.
        EXPECT_EQ(std::stoul(line.substr(0, tab)), traceText.size() + 1) << line;
        lines.push_back(traceText);
        at = end + 1;
    }
    return lines;
}

size_t tracedFrom = 0;
// Texts traced since the last mark.
std::vector<std::string> tracedSinceMark() {
    std::vector<std::string> all = traced();
    return std::vector<std::string>(all.begin() + std::min(tracedFrom, all.size()), all.end());
}
void markTrace() { tracedFrom = traced().size(); }
bool tracedSinceMarkHas(const std::string& text) {
    std::vector<std::string> lines = tracedSinceMark();
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
bool waitForTrace(const std::string& text, DWORD timeoutMs = 60000) {
    return waitFor([&] { return tracedSinceMarkHas(text); }, timeoutMs);
}
// The first text since the mark that begins with this, or "".
std::string tracedSinceMarkStarting(const std::string& prefix) {
    for (const std::string& line : tracedSinceMark())
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}
bool waitForTraceStarting(const std::string& prefix, DWORD timeoutMs) {
    return waitFor([&] { return !tracedSinceMarkStarting(prefix).empty(); }, timeoutMs);
}

// A file of the corpus, by its path below the corpus folder.
std::string mediaFile(const char* name) {
    const char* folder = std::getenv("QUINTARO_MEDIA");
    std::string path = std::string(folder ? folder : "") + "/" + name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
}

struct WindowSearch {
    DWORD pid;
    const char* className;
    HWND found;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM param) {
    auto search = reinterpret_cast<WindowSearch*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (pid == search->pid && strcmp(name, search->className) == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Waits until this many later instances have begun to wait since the mark.
bool waitForWaitingInstances(size_t count) {
    return waitFor(
        [&] {
            std::vector<std::string> lines = tracedSinceMark();
            return static_cast<size_t>(std::count(lines.begin(), lines.end(),
                                                  "AppInstance: waiting for the first instance's window")) >= count;
        },
        20000);
}

HWND windowOf(const Process& process, const char* className) {
    WindowSearch search{process.info.dwProcessId, className, nullptr};
    EnumWindows(matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void closeWindowAndExpectExit(Process& process, const char* className) {
    HWND window = windowOf(process, className);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process.exitCode(15000), 0);
}

// Every hand-over is a text directly followed by its activation.
void expectHandOversInPairs(const std::vector<std::string>& allLines, const std::string& prefix,
                            std::vector<std::string> expectedTexts) {
    // The window's own lines: later instances trace their waits in between.
    std::vector<std::string> lines;
    for (const std::string& line : allLines)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    std::vector<std::string> seen;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix + "handed over: ", 0) != 0) continue;
        seen.push_back(lines[i].substr(prefix.size() + 13));
        ASSERT_LT(i + 1, lines.size());
        EXPECT_EQ(lines[i + 1], prefix + "activated") << "hand-overs interleaved at " << lines[i];
    }
    std::sort(seen.begin(), seen.end());
    std::sort(expectedTexts.begin(), expectedTexts.end());
    EXPECT_EQ(seen, expectedTexts);
}

std::unique_ptr<Process> viewer;

class ViewerEnvironment : public testing::Environment {
public:
    void SetUp() override {
        DeleteFileA(logPath.c_str());
        viewer = start(testDir() + "\\Tracelook.exe", "\"" + logPath + "\"");
        ASSERT_TRUE(waitFor([] { return FindWindowA("TfmTracelookMainWnd", nullptr) != nullptr; }, 60000))
            << "Tracelook's window did not appear within 60 s";
    }
    void TearDown() override { viewer.reset(); }
};
const auto* environment = testing::AddGlobalTestEnvironment(new ViewerEnvironment);

// A manual-reset event that holds the gated package's window back.
struct Gate {
    std::string name = "Quintaro test gate " + std::to_string(GetCurrentProcessId());
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ~Gate() { CloseHandle(event); }
    void open() const { SetEvent(event); }
};

}  // namespace

TEST(SingleInstance, LaterStartsHandTheirCommandLineToTheFirstWindow) {
    std::string languageFile = realDir + "\\Languages\\English.ini";
    DeleteFileA(languageFile.c_str());
    markTrace();
    auto first = start(realDir + "\\Quintaro.exe", "first.vob");
    ASSERT_TRUE(waitForTrace("QuintaroUi: started with: first.vob"));
    HWND window = nullptr;
    ASSERT_TRUE(waitFor([&] { return (window = windowOf(*first, "QuintaroMainWnd")) != nullptr; }, 60000))
        << "the first instance's window never came";
    char title[64] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Quintaro");
    // Made, then shown: on a loaded machine a moment may lie between.
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(window) != FALSE; }, 60000)) << "the window was never shown";
    // The program carries its icon, resource 460, at 16x16 and 32x32.
    HMODULE image = LoadLibraryExA((realDir + "\\Quintaro.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(FindResourceA(image, MAKEINTRESOURCEA(460), MAKEINTRESOURCEA(14)), nullptr);  // RT_GROUP_ICON
    for (int size : {16, 32})
        EXPECT_NE(LoadImageA(image, MAKEINTRESOURCEA(460), IMAGE_ICON, size, size, 0), nullptr) << size;
    FreeLibrary(image);

    auto second = start(realDir + "\\Quintaro.exe", "C:\\disc\\VIDEO_TS\\VIDEO_TS.IFO");
    EXPECT_EQ(second->exitCode(15000), 0);
    // An empty command line sends only the activation.
    auto empty = start(realDir + "\\Quintaro.exe", "");
    EXPECT_EQ(empty->exitCode(15000), 0);
    EXPECT_EQ(GetForegroundWindow(), window);
    // Three at once hand over one after another.
    auto a = start(realDir + "\\Quintaro.exe", "a.mpg");
    auto b = start(realDir + "\\Quintaro.exe", "b.mpg");
    auto c = start(realDir + "\\Quintaro.exe", "c.mpg");
    for (auto* later : {a.get(), b.get(), c.get()}) EXPECT_EQ(later->exitCode(15000), 0);

    std::vector<std::string> lines;
    for (const std::string& line : tracedSinceMark())
        if (line.rfind("QuintaroUi: ", 0) == 0) lines.push_back(line);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "QuintaroUi: started with: first.vob");
    EXPECT_EQ(lines[1], "QuintaroUi: handed over: C:\\disc\\VIDEO_TS\\VIDEO_TS.IFO");
    EXPECT_EQ(lines[2], "QuintaroUi: activated");
    EXPECT_EQ(lines[3], "QuintaroUi: activated");  // the empty start
    expectHandOversInPairs(std::vector<std::string>(lines.begin() + 1, lines.end()),
                           "QuintaroUi: ", {"C:\\disc\\VIDEO_TS\\VIDEO_TS.IFO", "a.mpg", "b.mpg", "c.mpg"});

    // The window shows both its own command line and what it was handed (the
    // last hand-over's line may come a moment after its sender is gone).
    const char* const handed[] = {"first.vob", "C:\\disc\\VIDEO_TS\\VIDEO_TS.IFO", "a.mpg", "c.mpg"};
    char shown[4096] = {};
    for (DWORD begin = GetTickCount(); GetTickCount() - begin < 5000; Sleep(50)) {
        SendMessageA(GetDlgItem(window, 100), WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
        if (std::all_of(std::begin(handed), std::end(handed), [&](const char* t) { return strstr(shown, t); })) break;
    }
    for (const char* text : handed) EXPECT_NE(strstr(shown, text), nullptr) << text << " in " << shown;

    // The language file beside the program completed itself with the program's keys.
    for (const ProgramStringRow& row : programStringTable) {
        char value[1024];
        GetPrivateProfileStringA("Strings", row.id, "(missing)", value, sizeof value, languageFile.c_str());
        EXPECT_STREQ(value, row.text) << row.name;
    }
    closeWindowAndExpectExit(*first, "QuintaroMainWnd");
}

TEST(SingleInstance, LaterStartsWaitForTheWindowThenHandOverOneAfterAnother) {
    Gate gate;
    markTrace();
    auto first = start(gatedDir + "\\Quintaro.exe", "", {{"QUINTARO_TEST_GATE", gate.name.c_str()}});
    ASSERT_TRUE(waitForTrace("gated: at the gate"));
    auto a = start(gatedDir + "\\Quintaro.exe", "one.vob");
    auto b = start(gatedDir + "\\Quintaro.exe", "two.vob");
    auto c = start(gatedDir + "\\Quintaro.exe", "three.vob");
    ASSERT_TRUE(waitForWaitingInstances(3));
    Sleep(500);
    for (auto* later : {a.get(), b.get(), c.get()})
        EXPECT_TRUE(later->running()) << "a later instance did not wait for the window";
    gate.open();
    for (auto* later : {a.get(), b.get(), c.get()}) EXPECT_EQ(later->exitCode(20000), 0);
    std::vector<std::string> lines = tracedSinceMark();
    expectHandOversInPairs(lines, "gated: ", {"one.vob", "two.vob", "three.vob"});
    closeWindowAndExpectExit(*first, "QuintaroGatedMainWnd");
}

TEST(SingleInstance, AFirstInstanceThatDiesLeavesNoLaterOneWaiting) {
    Gate gate;
    markTrace();
    auto first = start(gatedDir + "\\Quintaro.exe", "", {{"QUINTARO_TEST_GATE", gate.name.c_str()}});
    ASSERT_TRUE(waitForTrace("gated: at the gate"));
    auto later = start(gatedDir + "\\Quintaro.exe", "orphan.vob");
    ASSERT_TRUE(waitForWaitingInstances(1));
    Sleep(500);
    EXPECT_TRUE(later->running());
    first->kill();
    EXPECT_EQ(later->exitCode(10000), 0);
    EXPECT_FALSE(tracedSinceMarkHas("gated: handed over: orphan.vob"));

    // A first instance that makes no window lets the waiting one go too,
    // without a hand-over.
    Gate secondGate;
    markTrace();
    auto windowless = start(gatedDir + "\\Quintaro.exe", "",
                            {{"QUINTARO_TEST_GATE", secondGate.name.c_str()}, {"QUINTARO_TEST_NO_WINDOW", "1"}});
    ASSERT_TRUE(waitForTrace("gated: at the gate"));
    auto waiting = start(gatedDir + "\\Quintaro.exe", "nobody.vob");
    ASSERT_TRUE(waitForWaitingInstances(1));
    Sleep(300);
    EXPECT_TRUE(waiting->running());
    secondGate.open();
    EXPECT_EQ(waiting->exitCode(10000), 0);
    EXPECT_EQ(windowless->exitCode(10000), 0);
    EXPECT_TRUE(tracedSinceMarkHas("gated: no window"));
    EXPECT_FALSE(tracedSinceMarkHas("gated: handed over: nobody.vob"));
}

// While any process still maps the shared section, a first instance that
// ended must not leave its window handle for the next ones.
TEST(SingleInstance, TheNextFirstInstancePublishesItsOwnWindow) {
    // This test maps the program file too, which keeps its shared section alive.
    HMODULE pinned = LoadLibraryExA((gatedDir + "\\Quintaro.exe").c_str(), nullptr, 0);
    ASSERT_NE(pinned, nullptr) << GetLastError();
    for (const char* round : {"round1.vob", "round2.vob"}) {
        markTrace();
        auto first = start(gatedDir + "\\Quintaro.exe", "");
        ASSERT_TRUE(waitForTrace("gated: window created"));
        auto later = start(gatedDir + "\\Quintaro.exe", round);
        EXPECT_EQ(later->exitCode(15000), 0);
        EXPECT_TRUE(tracedSinceMarkHas(std::string("gated: handed over: ") + round)) << round;
        closeWindowAndExpectExit(*first, "QuintaroGatedMainWnd");
    }
    FreeLibrary(pinned);
}

// A start a moment after the previous player closed (it played its file to
// the end with /close) is not handed to the closing window: it waits for that
// player to end and opens its own file.
TEST(SingleInstance, AStartJustAfterThePreviousPlayerClosedOpensItsOwnFile) {
    const std::string file = mediaFile("player/mpeg1.mpg");
    for (DWORD delayMs : {0u, 100u, 500u}) {
        SCOPED_TRACE(testing::Message() << delayMs << " ms after the end");
        markTrace();
        auto previous = start(realDir + "\\Quintaro.exe", "/close \"" + file + "\"");
        ASSERT_TRUE(waitForTraceStarting("QuintaroUi playback: complete at ", 60000))
            << "the first player did not reach the end of " << file;
        markTrace();
        Sleep(delayMs);
        auto next = start(realDir + "\\Quintaro.exe", "\"" + file + "\"");
        EXPECT_EQ(previous->exitCode(60000), 0) << "the closing player did not end";
        HWND window = nullptr;
        ASSERT_TRUE(waitFor([&] { return (window = windowOf(*next, "QuintaroMainWnd")) != nullptr; }, 60000))
            << "the later start made no window of its own";
        EXPECT_TRUE(waitForTrace("QuintaroUi: started with: \"" + file + "\"", 30000));
        EXPECT_TRUE(waitForTraceStarting("QuintaroUi playback: playing mpeg1.mpg", 60000)) << "its file did not open";
        EXPECT_EQ(tracedSinceMarkStarting("QuintaroUi: handed over: "), "");
        closeWindowAndExpectExit(*next, "QuintaroMainWnd");
    }
}

TEST(SingleInstance, WithoutAUserInterfacePackageTheBoxThenAnOrderlyEnd) {
    auto first = start(noUiDir + "\\Quintaro.exe", "");
    HWND box = nullptr;
    ASSERT_TRUE(waitFor([&] { return (box = windowOf(*first, "#32770")) != nullptr; }, 60000));
    markTrace();
    auto later = start(noUiDir + "\\Quintaro.exe", "waiting.vob");
    ASSERT_TRUE(waitForWaitingInstances(1));
    char caption[64] = {}, text[256] = {};
    GetWindowTextA(box, caption, sizeof caption);
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    EXPECT_STREQ(caption, "Quintaro");
    EXPECT_STREQ(text, "Can not create MUI instance... exit now...");
    Sleep(500);
    EXPECT_TRUE(later->running());  // waits while the first instance runs
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(first->exitCode(15000), 0);
    EXPECT_EQ(later->exitCode(10000), 0);
}
