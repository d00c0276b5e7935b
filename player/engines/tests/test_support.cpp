/*
 * Test helpers for the engines: they find the test program's folder, read a whole file into a
 * string, and create the system utilities component so it sees a chosen Windows version.
 * UtilitiesAs puts fakeVersionQuery in place only while createComponent runs, then removes it, so
 * later version queries are not faked.
 */
#include "test_support.h"

#include <cstdio>

#include "../../framework/nx_frame.h"

namespace {
OSVERSIONINFOA fakeVersion;
BOOL fakeVersionQuery(OSVERSIONINFOA* info) {
    DWORD size = info->dwOSVersionInfoSize;
    *info = fakeVersion;
    // The copy above overwrites the size field with the one in fakeVersion, so the caller's size
    // is put back.
    info->dwOSVersionInfoSize = size;
    return TRUE;
}
}  // namespace

std::string testProgramDir() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length);
    // With no backslash, rfind gives npos and the whole path is kept.
    return text.substr(0, text.rfind('\\'));
}

std::string readTextFile(const std::string& path) {
    std::string text;
    // A file that cannot be opened gives the same empty result as an empty file.
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t read;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
        std::fclose(file);
    }
    return text;
}

UtilitiesAs::UtilitiesAs(DWORD major, DWORD minor, DWORD platform) {
    fakeVersion = {};
    fakeVersion.dwMajorVersion = major;
    fakeVersion.dwMinorVersion = minor;
    fakeVersion.dwPlatformId = platform;
    setVersionQuery(fakeVersionQuery);
    utilities_ = static_cast<SystemUtilities*>(createComponent(COMPONENT_ID_SYSTEM_UTILITIES));
    setVersionQuery(nullptr);
}

UtilitiesAs::~UtilitiesAs() {
    // createComponent gives null for an unknown or unavailable id, so utilities_ may be null here.
    if (utilities_) utilities_->release();
}
