// Where the file engine tests find their files and libraries, as the Windows
// program sees them.
#pragma once

#include <windows.h>

#include <string>

std::string env(const char* name);
// A Unix path as the Windows program sees it.
std::string windowsPath(std::string path);
std::string mediaFile(const char* name);    // in the corpus
std::string fixtureFile(const char* name);  // made by make-fixtures.sh
// The tests' own temporary folder (made).
std::string tempFolder();
// `source` copied to `name` (folders made) in the temporary folder.
std::string copyAs(const std::string& source, const std::string& name);
// DllRegisterServer of a library of the build tree (`relative` to it).
HRESULT registerLibrary(const char* relative);
