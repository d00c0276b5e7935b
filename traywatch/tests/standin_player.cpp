// Stands in for the player: records each start, one line per start, in the
// file that QUINTARO_STANDIN_LOG names, then ends. A line holds the
// process's creation time (so that a reader can order starts that write at
// once) and its command line.
#include <windows.h>

#include <cstdio>
#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char log[MAX_PATH];
    if (!GetEnvironmentVariableA("QUINTARO_STANDIN_LOG", log, sizeof log)) return 0;
    HANDLE lock = CreateMutexA(nullptr, FALSE, "QuintaroStandinLog");
    WaitForSingleObject(lock, 10000);
    FILETIME created{}, unused{};
    GetProcessTimes(GetCurrentProcess(), &created, &unused, &unused, &unused);
    unsigned long long when = (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    if (FILE* f = std::fopen(log, "ab")) {
        std::string line = std::to_string(when) + "\t" + GetCommandLineA() + "\n";
        std::fputs(line.c_str(), f);
        std::fclose(f);
    }
    ReleaseMutex(lock);
    CloseHandle(lock);
    return 0;
}
