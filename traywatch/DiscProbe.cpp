// What an inserted disc offers to play, and which drive a broadcast names.
#include <string>

#include "MainWnd.h"

namespace traywatch {

// The lowest set bit gives the letter: a mask of 0b100 gives 'C'.
char UnitMaskToDriveLetter(DWORD unitMask) {
    int i = 0;
    while (i < 26 && !(unitMask & 1)) {
        unitMask >>= 1;
        ++i;
    }
    return char('A' + i);
}

bool FindDiscMedia(char driveLetter, vcl::TStringList& list) {
    const std::string root = std::string(1, driveLetter) + ":\\";
    // Only CD-ROM drives are probed.
    if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM) return false;

    const std::string vcdFolder = root + "MPEGAV\\";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((vcdFolder + "*.DAT").c_str(), &found);
    // Video-CD .DAT files win. When any exist, the list holds their full paths and the DVD check
    // is skipped.
    if (search != INVALID_HANDLE_VALUE) {
        list.Clear();
        do {
            list.Add(vcdFolder + found.cFileName);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return true;
    }

    const std::string dvdFile = root + "VIDEO_TS\\VIDEO_TS.IFO";
    DWORD attributes = GetFileAttributesA(dvdFile.c_str());
    // VIDEO_TS.IFO must exist and be a file, not a folder.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        list.Clear();
        list.Add(dvdFile);
        return true;
    }
    return false;
}

// Quotes the path so that a path with spaces stays one command argument.
std::string RunCommandFor(const std::string& programPath) { return "\"" + programPath + "\""; }

}  // namespace traywatch
