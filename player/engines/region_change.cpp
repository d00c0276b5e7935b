/*
 * Changes a DVD drive's region after checking that the drive is a CD-ROM drive and that the disc
 * opens both DVD-Video info files. On the NT platform it calls DvdLauncher from a library in the
 * system directory. Otherwise it runs the program directory's tool with the drive letter and waits
 * for it, and only an exit code of zero counts as success.
 */
#include "region_change.h"

#include <cstdio>
#include <initializer_list>

#include "../framework/nx_frame.h"
#include "os_version.h"

namespace {

bool fileOpensForReading(const char* path) {
    // No "insert a disc" box for an empty drive.
    UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // The previous error mode comes back at once, so the change covers only this open.
    SetErrorMode(previous);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool holdsDvdVideo(const char* root) {
    for (const char* name : {"Video_ts\\Video_ts.ifo", "Video_ts\\Vts_01_0.ifo"}) {
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s%s", root, name);
        // Both files must open; the first one that fails ends the check.
        if (!fileOpensForReading(path)) return false;
    }
    return true;
}

}  // namespace

bool runRegionDialog(HWND owner, char driveLetter) {
    char path[MAX_PATH];
    UINT length = GetSystemDirectoryA(path, sizeof path);
    // A result at or above the buffer size means the buffer was too small, because
    // GetSystemDirectoryA then returns the size it needs.
    if (length == 0 || length >= sizeof path) return false;
    int total = std::snprintf(path + length, sizeof path - length, "%s", REGION_DIALOG_LIBRARY);
    if (total < 0 || static_cast<size_t>(total) >= sizeof path - length) return false;
    HMODULE library = LoadLibraryA(path);
    if (!library) return false;
    auto launcher =
        reinterpret_cast<BOOLEAN(WINAPI*)(HWND, CHAR)>(reinterpret_cast<void*>(GetProcAddress(library, "DvdLauncher")));
    // A missing export counts as failure, and any nonzero BOOLEAN from the launcher counts as
    // success.
    bool result = launcher && launcher(owner, driveLetter) != 0;
    FreeLibrary(library);
    return result;
}

bool runRegionTool(char driveLetter, const char* programDir) {
    char tool[PROGRAM_DIR_SIZE];
    int length = std::snprintf(tool, sizeof tool, "%s%s", programDir, REGION_TOOL_NAME);
    if (length < 0 || static_cast<size_t>(length) >= sizeof tool) return false;
    // The tool's own path, quoted: a program directory with a space must not
    // let a file planted in front of it (C:\Program.exe) run in its place.
    char commandLine[PROGRAM_DIR_SIZE + 8];
    std::snprintf(commandLine, sizeof commandLine, "\"%s\" %c", tool, driveLetter);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(tool, commandLine, nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    // The wait has no timeout, so the caller blocks until the tool exits.
    WaitForSingleObject(process.hProcess, INFINITE);
    // The code starts at 1, so an exit code that cannot be read never looks like success.
    DWORD exitCode = 1;
    bool read = GetExitCodeProcess(process.hProcess, &exitCode) != 0;
    CloseHandle(process.hProcess);
    return read && exitCode == 0;
}

bool changeDriveRegion(HWND owner, char driveLetter, uint32_t platformId, const char* programDir) {
    char root[] = "C:\\";
    root[0] = driveLetter;
    if (GetDriveTypeA(root) != DRIVE_CDROM) return false;
    if (!holdsDvdVideo(root)) return false;
    // Any platform id other than PLATFORM_NT takes the tool.
    if (platformId == PLATFORM_NT) return runRegionDialog(owner, driveLetter);
    return runRegionTool(driveLetter, programDir);
}
