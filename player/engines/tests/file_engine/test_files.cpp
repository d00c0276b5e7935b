/*
 * Turns environment-rooted Unix paths into Z: paths, keeps a temporary folder for copied files and
 * runs a build library's registration entry; copyAs relies on tempFolder creating its folder on
 * each call.
 */
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

std::string env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives an empty root, so mediaFile("a.avi") becomes "Z:\a.avi".
    return value ? value : "";
}

std::string windowsPath(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    // The path is taken by value, so the caller's copy keeps its slashes: "/srv/media/a.avi"
    // returns as "Z:\srv\media\a.avi".
    return "Z:" + path;
}

std::string mediaFile(const char* name) { return windowsPath(env("QUINTARO_MEDIA") + "/" + name); }
std::string fixtureFile(const char* name) { return windowsPath(env("QUINTARO_FILE_FIXTURES") + "/" + name); }

std::string tempFolder() {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "quintaro_file_engine";
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

std::string copyAs(const std::string& source, const std::string& name) {
    std::string target = tempFolder() + "\\" + name;
    // Creates each folder within the name, starting past the temporary folder's own separator:
    // "d\e\f.avi" creates ...\d, then ...\d\e; failures on folders that already exist are ignored.
    for (size_t slash = target.find('\\', tempFolder().size() + 1); slash != std::string::npos;
         slash = target.find('\\', slash + 1))
        CreateDirectoryA(target.substr(0, slash).c_str(), nullptr);
    // FALSE lets an existing target be overwritten; a failed copy fails the test but the target is
    // still returned.
    EXPECT_TRUE(CopyFileA(source.c_str(), target.c_str(), FALSE)) << source << " -> " << target;
    return target;
}

HRESULT registerLibrary(const char* relative) {
    HMODULE module = LoadLibraryA((env("QUINTARO_BUILD") + "/" + relative).c_str());
    if (!module) return E_FAIL;
    auto entry = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    // A library that does not load gives E_FAIL and one without the export gives E_NOTIMPL; a
    // loaded library is freed once the entry has run or was not found.
    const HRESULT hr = entry ? entry() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}
