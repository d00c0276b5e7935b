// Scratch files and keys for the component tests.
#pragma once

#include <windows.h>

#include <string>

// A fresh file path in the temporary folder (the file does not exist).
std::string freshTempFile(const char* name);
std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);
// A fresh key path below HKEY_CURRENT_USER (deleted first).
std::string freshUserKey(const char* name);
