#pragma once

#include <windows.h>

#include <string>

#include "../system_utilities.h"

// The folder of the test program, without a trailing backslash.
std::string testProgramDir();
std::string readTextFile(const std::string& path);

// The system utilities created through the framework with the version
// information given; released when the object ends.
class UtilitiesAs {
public:
    UtilitiesAs(DWORD major, DWORD minor, DWORD platform);
    ~UtilitiesAs();
    SystemUtilities* operator->() const { return utilities_; }
    SystemUtilities* get() const { return utilities_; }

private:
    SystemUtilities* utilities_ = nullptr;
};
