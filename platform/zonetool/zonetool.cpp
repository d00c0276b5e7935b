// Zonetool.exe LETTER. QUINTARO_ZONETOOL_LOG names a file that gets one line
// "module|command line" per start; QUINTARO_ZONETOOL_EXIT the exit code
// (0, success, when unset). A missing or malformed letter exits with 2.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void record(const char* commandLine) {
    char logPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("QUINTARO_ZONETOOL_LOG", logPath, sizeof logPath);
    if (length == 0 || length >= sizeof logPath) return;
    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, sizeof module);
    if (FILE* log = std::fopen(logPath, "ab")) {
        std::fprintf(log, "%s|%s\n", module, commandLine);
        std::fclose(log);
    }
}

// The last argument of the command line.
const char* lastArgument(const char* commandLine) {
    const char* end = commandLine + std::strlen(commandLine);
    while (end > commandLine && end[-1] == ' ') --end;
    const char* start = end;
    while (start > commandLine && start[-1] != ' ' && start[-1] != '"') --start;
    return start == end ? nullptr : start;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char* commandLine = GetCommandLineA();
    record(commandLine);
    const char* letter = lastArgument(commandLine);
    if (!letter || !std::isalpha(static_cast<unsigned char>(letter[0])) || (letter[1] != '\0' && letter[1] != ' '))
        return 2;
    char code[16];
    DWORD length = GetEnvironmentVariableA("QUINTARO_ZONETOOL_EXIT", code, sizeof code);
    if (length == 0 || length >= sizeof code) return 0;
    return std::atoi(code);
}
