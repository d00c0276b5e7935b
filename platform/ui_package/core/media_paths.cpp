/*
 * Picks apart Windows paths for the player and builds the file names it writes. folderOf and
 * lastNameOf split a path at its last '\' or '/'. dvdFolderOf first trims final separators, then
 * recognizes a VIDEO_TS folder or the VIDEO_TS.IFO inside one. snapshotFileName and
 * bookmarkFileName build names from a media path or a disc id, and nextStreamIndex steps through a
 * stream list.
 */
#include "media_paths.h"

#include <cctype>
#include <cstdio>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// True only when both strings end at the same place, so "VIDEO_TS" does not match "VIDEO_TS1".
bool equalsNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

std::string withoutFinalSeparators(const std::string& path) {
    size_t end = path.size();
    // "C:\" keeps its separator: without it the path means the drive's current folder.
    while (end > 1 && isSeparator(path[end - 1]) && !(end == 3 && path[1] == ':')) --end;
    return path.substr(0, end);
}

}  // namespace

std::string folderOf(const std::string& path) {
    size_t at = path.find_last_of("\\/");
    if (at == std::string::npos) return {};
    // A separator right after a drive letter keeps it: "C:\movie.vob" gives "C:\", not "C:".
    if (at == 2 && path.size() > 1 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, at);
}

std::string lastNameOf(const std::string& path) {
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string dvdFolderOf(const std::string& path) {
    std::string trimmed = withoutFinalSeparators(path);
    std::string name = lastNameOf(trimmed);
    if (equalsNoCase(name, "VIDEO_TS")) return trimmed;
    if (equalsNoCase(name, "VIDEO_TS.IFO")) {
        std::string folder = folderOf(trimmed);
        // "D:\VIDEO_TS.IFO" lies in "D:\", whose last name is empty, so it gives no disc folder.
        return equalsNoCase(lastNameOf(folder), "VIDEO_TS") ? folder : std::string();
    }
    return {};
}

std::string snapshotFileName(const std::string& mediaPath, bool dvd, int positionSeconds) {
    std::string base = "DVD";
    if (!dvd) {
        base = lastNameOf(withoutFinalSeparators(mediaPath));
        size_t dot = base.find_last_of('.');
        // dot > 0 keeps a name that only starts with a dot, such as ".avi", whole.
        if (dot != std::string::npos && dot > 0) base.erase(dot);
        for (char& c : base)
            if (static_cast<unsigned char>(c) < 32 || std::string("<>:\"/\\|?*").find(c) != std::string::npos) c = '_';
        if (base.empty()) base = "snapshot";
    }
    if (positionSeconds < 0) positionSeconds = 0;
    char time[32];
    // Example: "C:\Films\movie.avi" at 3725 seconds gives "movie 01-02-05.bmp". Hours above 99
    // take more digits.
    std::snprintf(time, sizeof time, " %02d-%02d-%02d.bmp", positionSeconds / 3600, positionSeconds / 60 % 60,
                  positionSeconds % 60);
    return base + time;
}

std::string bookmarkFileName(uint64_t discId) {
    char name[40];
    // Example: id 0x1A2B gives "0000000000001A2B.dvdbookmark", 28 characters plus the NUL.
    std::snprintf(name, sizeof name, "%016llX.dvdbookmark", static_cast<unsigned long long>(discId));
    return name;
}

int nextStreamIndex(int current, int count, bool offAfterLast) {
    if (count <= 0) return -1;
    if (current < 0) return 0;
    if (current + 1 < count) return current + 1;
    // Example with three streams: 2 gives -1 with offAfterLast and 0 without; -1 gives 0.
    return offAfterLast ? -1 : 0;
}
