// DvdLauncher(owner, drive letter): the region dialog, answered without a
// window. QUINTARO_STORPROP_LOG names a file that gets one line "letter" per
// call; QUINTARO_STORPROP_RESULT "0" makes it report a cancelled dialog.
#include <windows.h>

#include <cstdio>

extern "C" BOOLEAN WINAPI DvdLauncher(HWND owner, CHAR driveLetter) {
    (void)owner;
    char logPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("QUINTARO_STORPROP_LOG", logPath, sizeof logPath);
    if (length > 0 && length < sizeof logPath) {
        if (FILE* log = std::fopen(logPath, "ab")) {
            std::fprintf(log, "%c\n", driveLetter);
            std::fclose(log);
        }
    }
    char result[8];
    length = GetEnvironmentVariableA("QUINTARO_STORPROP_RESULT", result, sizeof result);
    return !(length == 1 && result[0] == '0');
}
