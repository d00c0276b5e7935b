/*
 * Helpers shared by the player tests: paths built from the QUINTARO_BUILD and QUINTARO_MEDIA
 * variables, processes started and reaped, and polling until a condition holds. A global
 * environment registers the filter libraries through their DllRegisterServer, deletes the old
 * trace log and starts Tracelook.exe on it before any test runs. Every trace query rereads that
 * whole log. Tests set tracedFrom to the current line count before starting the player, so
 * sinceMark and the prefix searches see only the lines of their own run.
 */
#include "player_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace playertest {

// Slashes become backslashes, then a path with a drive letter is kept and any other path gets Z:
// in front, so "/tmp/x" becomes "Z:\tmp\x" and "C:/a" becomes "C:\a".
std::string windowsPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path.size() > 1 && path[1] == ':' ? path : "Z:" + path;
}
// An unset variable yields an empty string rather than Z:, so player() and media() then build
// paths that start with a bare backslash.
std::string fromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? windowsPath(value) : std::string();
}

// The folder of the running test executable: its module path cut at the last backslash.
std::string testDir() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    *strrchr(path, '\\') = '\0';
    return path;
}

namespace {
// Built during static initialisation, so the log path is fixed for the whole run; the viewer
// writes to it and traced() reads it.
const std::string logPath = testDir() + "\\trace.log";
}  // namespace

// With waitMs 0 this only asks whether the process has ended, as the viewer check in SetUp does.
long Process::exitCode(DWORD waitMs) const {
    if (WaitForSingleObject(info.hProcess, waitMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info.hProcess, &code);
    return long(code);
}

// A process still running is killed with exit code 99 and given up to 5 s to end before both
// handles close. A Process whose start failed has a null handle and is skipped.
Process::~Process() {
    if (!info.hProcess) return;
    if (WaitForSingleObject(info.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info.hProcess, 99);
    WaitForSingleObject(info.hProcess, 5000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
}

// The program is quoted as the first token of the command line and the arguments follow unchanged,
// so the caller must quote any path holding spaces. A failed start is only an EXPECT failure, and
// the returned Process then holds null handles.
std::unique_ptr<Process> start(const std::string& program, const std::string& arguments) {
    std::string line = "\"" + program + "\" " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    auto process = std::make_unique<Process>();
    EXPECT_TRUE(CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process->info))
        << program << " " << GetLastError();
    return process;
}

// Polls every 20 ms, and a condition already true returns at once. The unsigned subtraction of
// tick counts stays correct when the tick counter wraps.
bool waitFor(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD begin = GetTickCount();
    while (!done()) {
        if (GetTickCount() - begin > timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

// The viewer's log: one "LENGTH<tab>TEXT" line per trace.
std::vector<std::string> traced() {
    std::vector<std::string> lines;
    // Every share mode is allowed so the viewer can keep writing to the log while it is read. A
    // missing log gives no lines.
    HANDLE file = CreateFileA(logPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return lines;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(file);
    // Only lines ended by a newline are taken, so a trace the viewer is still writing waits for a
    // later read. The text up to the first tab is dropped, and a line with no tab is kept whole.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t tab = line.find('\t');
        lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return lines;
}

// The min below turns a mark past the end, such as one left after the log was recreated, into an
// empty list.
size_t tracedFrom = 0;
std::vector<std::string> sinceMark() {
    std::vector<std::string> all = traced();
    return std::vector<std::string>(all.begin() + std::min(tracedFrom, all.size()), all.end());
}
std::string lineStarting(const std::string& prefix) {
    for (const std::string& line : sinceMark())
        if (line.rfind(prefix, 0) == 0) return line;
    return {};
}
std::string lastLineStarting(const std::string& prefix) {
    std::string last;
    for (const std::string& line : sinceMark())
        if (line.rfind(prefix, 0) == 0) last = line;
    return last;
}
std::vector<std::string> linesStarting(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : sinceMark())
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}
// The whole log is reread on every 20 ms poll, so each poll costs more as the log grows.
bool waitForLine(const std::string& prefix, DWORD timeoutMs) {
    return waitFor([&] { return !lineStarting(prefix).empty(); }, timeoutMs);
}

namespace {

// Loads the library from under QUINTARO_BUILD, calls its DllRegisterServer and unloads it. Returns
// E_FAIL when the library will not load and E_NOTIMPL when it lacks that export.
HRESULT registerLibrary(const char* relative) {
    std::string path = fromEnvironment("QUINTARO_BUILD") + "\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    HMODULE module = LoadLibraryA(path.c_str());
    if (!module) return E_FAIL;
    auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    HRESULT result = f ? f() : E_NOTIMPL;
    FreeLibrary(module);
    return result;
}

// TearDown resets this, which ends the viewer through ~Process after the last test.
std::unique_ptr<Process> viewer;

class PlayEnvironment : public testing::Environment {
public:
    // The libraries are registered before any player runs. The old log is deleted before the
    // viewer starts, so line counts, and with them tracedFrom, begin at zero.
    void SetUp() override {
        for (const char* library :
             {"video/filter/QuintaroVideo.ax", "audio/filter/QuintaroAudio.ax",
              "platform/mpeg2_splitter/Mpeg2Splitter.ax", "platform/overlay_mixer/OverlayMixer.ax",
              "platform/dvd_navigator/DvdNavigator.ax", "platform/line21_decoder/Line21Decoder.ax"})
            ASSERT_EQ(registerLibrary(library), S_OK) << library;
        DeleteFileA(logPath.c_str());
        viewer = start(testDir() + "\\Tracelook.exe", "\"" + logPath + "\"");
        ASSERT_TRUE(viewer->info.hProcess) << "Tracelook.exe did not start: no test of this program can run";
        // A loaded machine starts a Wine program in seconds, not always in fifteen.
        ASSERT_TRUE(waitFor([] { return FindWindowA("TfmTracelookMainWnd", nullptr) != nullptr; }, 60000))
            << "Tracelook's window did not appear within 60 s (the viewer "
            << (viewer->exitCode(0) == -1 ? "still runs" : "ended with " + std::to_string(viewer->exitCode(0))) << ")";
    }
    void TearDown() override { viewer.reset(); }
};
// Registered during static initialisation, so googletest calls SetUp before the first test and
// TearDown after the last.
const auto* environment = testing::AddGlobalTestEnvironment(new PlayEnvironment);

}  // namespace

std::string player() { return fromEnvironment("QUINTARO_BUILD") + "\\player\\bin\\Quintaro.exe"; }
std::string media(const char* name) { return fromEnvironment("QUINTARO_MEDIA") + "\\" + name; }

HWND playerWindow() { return FindWindowA("QuintaroMainWnd", nullptr); }

// A failed or short read clears the bytes, so callers get either the whole file or nothing.
std::vector<unsigned char> fileBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    if (!ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) || got != bytes.size()) bytes.clear();
    CloseHandle(file);
    return bytes;
}

}  // namespace playertest
