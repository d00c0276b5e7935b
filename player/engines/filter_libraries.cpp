/*
 * Calls a named export in each filter library, building each path as the directory plus the
 * library name. For each library it records whether the export was called, was missing, the
 * library failed to load, or the path was too long. Each library is loaded, called and freed
 * before the next one.
 */
#include "filter_libraries.h"

#include <windows.h>

#include <cstdio>

#include "../framework/nx_frame.h"

// Each name begins with a backslash, so the directory is expected without a trailing one.
const char* const FILTER_LIBRARY_NAMES[FILTER_LIBRARY_COUNT] = {"\\QuintaroVideo.ax", "\\QuintaroAudio.ax",
                                                                "\\QuintaroControl.ax"};

std::array<LibraryOutcome, FILTER_LIBRARY_COUNT> callFilterLibraries(const char* directory, const char* exportName) {
    std::array<LibraryOutcome, FILTER_LIBRARY_COUNT> outcomes{};
    for (size_t i = 0; i < FILTER_LIBRARY_COUNT; ++i) {
        char path[PROGRAM_DIR_SIZE];
        int length = std::snprintf(path, sizeof path, "%s%s", directory, FILTER_LIBRARY_NAMES[i]);
        // A cut name would load some other file.
        if (length < 0 || static_cast<size_t>(length) >= sizeof path) {
            outcomes[i] = LibraryOutcome::tooLong;
            continue;
        }
        HMODULE library = LoadLibraryA(path);
        if (!library) {
            outcomes[i] = LibraryOutcome::notLoaded;
            continue;
        }
        auto entry = reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(library, exportName)));
        if (entry) {
            entry();
            outcomes[i] = LibraryOutcome::called;
        } else {
            outcomes[i] = LibraryOutcome::noExport;
        }
        FreeLibrary(library);
    }
    return outcomes;
}
