// The package loader: every "*.DLL" beside the program is loaded; those that
// export the entry point are connected and kept until shutdown.
#include <windows.h>

#include <cstdio>

#include "framework_internal.h"
#include "nx_frame.h"

namespace {

HMODULE packages[MAX_PACKAGES];
int packageCount = 0;

using ConnectPackage = void(WINAPI*)(const ServiceTable*);

}  // namespace

void connectPackages(const ServiceTable& table) {
    packageCount = 0;
    const char* directory = getProgramDir();
    // Without a known directory the pattern would search the current drive's root.
    if (!directory[0]) return;
    char pattern[MAX_PATH];
    int length = std::snprintf(pattern, sizeof pattern, "%s\\*.DLL", directory);
    if (length < 0 || length >= static_cast<int>(sizeof pattern)) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        // A full table: the remaining libraries are not loaded at all, since
        // a package connected without its handle kept could never be unloaded.
        if (packageCount == MAX_PACKAGES) break;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char path[MAX_PATH];
        length = std::snprintf(path, sizeof path, "%s\\%s", directory, found.cFileName);
        if (length < 0 || length >= static_cast<int>(sizeof path)) continue;
        HMODULE module = LoadLibraryA(path);
        if (!module) continue;
        auto connect =
            reinterpret_cast<ConnectPackage>(reinterpret_cast<void*>(GetProcAddress(module, "_Nx_ConnectPackage@4")));
        if (!connect)
            connect =
                reinterpret_cast<ConnectPackage>(reinterpret_cast<void*>(GetProcAddress(module, "Nx_ConnectPackage")));
        if (!connect) {
            FreeLibrary(module);
            continue;
        }
        connect(&table);
        packages[packageCount++] = module;
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

void unloadPackages() {
    for (int i = 0; i < packageCount; ++i) FreeLibrary(packages[i]);
    packageCount = 0;
}

int connectedPackageCount() { return packageCount; }
