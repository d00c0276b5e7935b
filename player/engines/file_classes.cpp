/*
 * Sorts a path by the text after its last dot, compared case-insensitively, into an MPEG-1 or
 * MPEG-2 class. It also converts an ANSI path to UTF-16 for the graph.
 */
#include "file_classes.h"

#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "../framework/playback_components.h"

int fileClassByExtension(const char* path) {
    const char* extension = std::strrchr(path, '.');
    if (!extension) return FILE_CLASS_NONE;
    for (const char* mpeg1 : {".DAT", ".MPG", ".M1V", ".MPEG"})
        if (lstrcmpiA(extension, mpeg1) == 0) return FILE_CLASS_MPEG1;
    for (const char* mpeg2 : {".VOB", ".M2V"})
        if (lstrcmpiA(extension, mpeg2) == 0) return FILE_CLASS_MPEG2;
    return FILE_CLASS_NONE;
}

bool widePath(const char* path, wchar_t* out, int size) {
    // With a length of -1 the terminator is converted too, and the call returns zero when the
    // whole path does not fit into size characters.
    return MultiByteToWideChar(CP_ACP, 0, path, -1, out, size) > 0;
}
