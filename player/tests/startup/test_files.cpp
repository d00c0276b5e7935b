/*
 * Gives the startup tests scratch file paths and HKCU key paths named with the process id, each
 * deleted first so a test starts from nothing, and whole-file read and write helpers.
 */
#include "test_files.h"

#include <cstdio>

std::string freshTempFile(const char* name) {
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "quintaro-" + std::to_string(GetCurrentProcessId()) + "-" + name;
    DeleteFileA(path.c_str());
    return path;
}

std::string readWholeFile(const std::string& path) {
    std::string text;
    // Binary mode keeps line ends untranslated, so tests can compare exact file text.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        std::fclose(file);
    }
    return text;
}

void writeWholeFile(const std::string& path, const std::string& text) {
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

std::string freshUserKey(const char* name) {
    std::string key = std::string("Software\\QuintaroTests\\") + name + std::to_string(GetCurrentProcessId());
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    return key;
}
