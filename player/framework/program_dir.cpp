#include <windows.h>

#include <cstring>

#include "nx_frame.h"

const char* getProgramDir() {
    static char directory[PROGRAM_DIR_SIZE];
    if (directory[0]) return directory;
    char path[PROGRAM_DIR_SIZE];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit would name another directory: leave it empty.
    if (length == 0 || length >= sizeof path) return directory;
    path[length] = '\0';
    char* last = std::strrchr(path, '\\');
    if (last) *last = '\0';
    std::memcpy(directory, path, std::strlen(path) + 1);
    return directory;
}
