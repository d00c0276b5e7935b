// The real player under Wine, driven from a test process: starting
// Quintaro.exe, its trace through the debug viewer (Tracelook.exe beside the
// test, started once for the run with the filters and stand-ins registered).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace playertest {

// A Unix path as Wine sees it (Z:), a Windows path unchanged.
std::string windowsPath(std::string path);
std::string fromEnvironment(const char* name);
std::string testDir();

struct Process {
    PROCESS_INFORMATION info{};
    // The exit code, or -1 when the process has not ended within waitMs.
    long exitCode(DWORD waitMs) const;
    // Ends a process still running.
    ~Process();
};

std::unique_ptr<Process> start(const std::string& program, const std::string& arguments);
bool waitFor(const std::function<bool()>& done, DWORD timeoutMs);

// The trace lines of the run, and those since the mark.
std::vector<std::string> traced();
extern size_t tracedFrom;
std::vector<std::string> sinceMark();
// The first line since the mark that starts with prefix, or empty.
std::string lineStarting(const std::string& prefix);
// The last such line, or empty.
std::string lastLineStarting(const std::string& prefix);
bool waitForLine(const std::string& prefix, DWORD timeoutMs);
// Every such line since the mark, in order.
std::vector<std::string> linesStarting(const std::string& prefix);

std::string player();
std::string media(const char* name);
HWND playerWindow();
// A whole file, or empty when it cannot be read.
std::vector<unsigned char> fileBytes(const std::string& path);

}  // namespace playertest
