// A DVD-Video folder opened: its manager and title-set information files
// parsed, and where each domain's VOB files are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dvd_navigator/core/ifo_reader.h"

namespace dvdnav {

enum class DiscError {
    None,
    NoManager,   // VIDEO_TS.IFO missing or unreadable (and its backup too)
    BadManager,  // the manager's information does not hold together
    BadVersion,  // not a version this player plays
};

struct Disc {
    std::string folder;  // the VIDEO_TS folder, with no trailing separator
    VmgInfo vmg;
    // Title set n at index n - 1; usable[n - 1] false when its file is
    // missing or damaged (its titles then fail with a warning).
    std::vector<VtsInfo> titleSets;
    std::vector<bool> usable;
    uint64_t discId = 0;  // a checksum over the information files

    // Reads VIDEO_TS.IFO (or VIDEO_TS.BUP) and every VTS_nn_0.IFO (or .BUP)
    // below folder, which may be the VIDEO_TS folder itself or the folder
    // holding it.
    DiscError open(const std::string& path);
};

// Reads a whole file (at most limit bytes); false when it cannot be opened.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit = 64u << 20);
// The VOB file name for a title set's menu (part 0) or title (parts 1-9),
// or the manager's menu (titleSet 0).
std::string vobPath(const std::string& folder, int titleSet, int part);

}  // namespace dvdnav
