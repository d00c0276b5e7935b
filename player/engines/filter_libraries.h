// Registration of the filter libraries that lie in the program directory.
#pragma once

#include <array>
#include <cstddef>

enum class LibraryOutcome {
    called,     // loaded, export found and called
    noExport,   // loaded, export missing
    notLoaded,  // missing or not a library
    tooLong,    // directory and name do not fit a path
};

constexpr size_t FILTER_LIBRARY_COUNT = 3;
extern const char* const FILTER_LIBRARY_NAMES[FILTER_LIBRARY_COUNT];

// Loads each library from directory, calls exportName (DllRegisterServer or
// DllUnregisterServer) and unloads it; the export's own result is not read.
std::array<LibraryOutcome, FILTER_LIBRARY_COUNT> callFilterLibraries(const char* directory, const char* exportName);
