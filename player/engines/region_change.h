// Changing a DVD drive's region: the system's region dialog on the NT
// family, the region tool of the program directory on Windows 9x.
#pragma once

#include <windows.h>

#include <cstdint>

#define REGION_TOOL_NAME "\\Zonetool.exe"
#define REGION_DIALOG_LIBRARY "\\storprop.dll"

// The two roads on their own: the dialog of the system directory's library
// and the tool of programDir, each true when it reports success.
bool runRegionDialog(HWND owner, char driveLetter);
bool runRegionTool(char driveLetter, const char* programDir);

// True when the dialog or the tool reports success for the disc in driveLetter.
bool changeDriveRegion(HWND owner, char driveLetter, uint32_t platformId, const char* programDir);
