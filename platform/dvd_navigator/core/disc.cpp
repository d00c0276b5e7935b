/*
 * Finds a DVD-Video folder from a path, loads the manager information file and each title set's
 * file, falling back to the backup copies, and parses them with parseVmg and parseVts. Disc::open
 * fills folder, vmg, titleSets, usable and discId in that order, and discId hashes only the file
 * bytes that parsed.
 */
#include "platform/dvd_navigator/core/disc.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

namespace dvdnav {
namespace {

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

bool isDirectory(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFDIR);
}

std::string join(const std::string& folder, const char* name) {
    std::string p = folder;
    // A separator goes only between a non-empty folder and the name, never doubled after one
    // already there.
    if (!p.empty() && p.back() != '/' && p.back() != '\\') p += kSep;
    return p + name;
}

// FNV-1a over the bytes, as a stable identifier of the disc.
uint64_t mix(uint64_t h, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

}  // namespace

// out is cleared first; a file over limit returns false with the bytes read so far left in out,
// and a read error ends the loop just as end of file does.
bool readWholeFile(const std::string& path, std::vector<uint8_t>& out, size_t limit) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (out.size() + n > limit) {
            std::fclose(f);
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    std::fclose(f);
    return true;
}

std::string vobPath(const std::string& folder, int titleSet, int part) {
    char name[16];
    // The modulos keep each number to its field, so the name fits 16 bytes: title set 3, part 1
    // gives VTS_03_1.VOB.
    if (titleSet == 0)
        std::snprintf(name, sizeof name, "VIDEO_TS.VOB");
    else
        std::snprintf(name, sizeof name, "VTS_%02d_%d.VOB", titleSet % 100, part % 10);
    return join(folder, name);
}

DiscError Disc::open(const std::string& path) {
    // Trailing separators are stripped, but one character always stays, so a root path survives.
    folder = path;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    // A path to VIDEO_TS.IFO itself names its folder.
    if (folder.size() >= 12) {
        // Compared case-insensitively, so a lower-case file name matches too.
        std::string tail = folder.substr(folder.size() - 12);
        for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (tail == "VIDEO_TS.IFO") {
            folder.resize(folder.size() - 12);
            while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
        }
    }
    // The VIDEO_TS subfolder is used only when the given folder holds no VIDEO_TS.IFO and that
    // subfolder exists.
    struct stat st;
    if (stat(join(folder, "VIDEO_TS.IFO").c_str(), &st) != 0 && isDirectory(join(folder, "VIDEO_TS")))
        folder = join(folder, "VIDEO_TS");
    std::vector<uint8_t> bytes;
    if (!readWholeFile(join(folder, "VIDEO_TS.IFO"), bytes) && !readWholeFile(join(folder, "VIDEO_TS.BUP"), bytes))
        return DiscError::NoManager;
    IfoError err = parseVmg(bytes.data(), bytes.size(), vmg);
    if (err != IfoError::None) {
        // The backup copy stands in for a damaged main file.
        std::vector<uint8_t> backup;
        // vmg is reset before the second parse so fields the failed parse filled do not survive.
        if (!readWholeFile(join(folder, "VIDEO_TS.BUP"), backup) ||
            parseVmg(backup.data(), backup.size(), vmg = VmgInfo{}) != IfoError::None)
            return DiscError::BadManager;
        // The swap makes discId hash the backup that parsed, not the damaged main file.
        bytes.swap(backup);
    }
    // Versions 1.0 and 1.1 are the published ones.
    if ((vmg.version >> 4 & 0xF) != 1) return DiscError::BadVersion;
    // Seeded with the FNV-1a 64-bit offset basis; each title set file that parses is folded in
    // after it, in title set order.
    discId = mix(0xCBF29CE484222325ull, bytes);

    titleSets.assign(vmg.titleSetCount, VtsInfo{});
    usable.assign(vmg.titleSetCount, false);
    // The IFO is tried before the BUP; a set neither of whose files reads and parses keeps a
    // default VtsInfo with usable false.
    for (int n = 1; n <= vmg.titleSetCount; ++n) {
        char name[16];
        for (const char* ext : {"IFO", "BUP"}) {
            std::snprintf(name, sizeof name, "VTS_%02d_0.%s", n, ext);
            if (!readWholeFile(join(folder, name), bytes)) continue;
            VtsInfo info;
            if (parseVts(bytes.data(), bytes.size(), info) != IfoError::None) continue;
            titleSets[n - 1] = std::move(info);
            usable[n - 1] = true;
            discId = mix(discId, bytes);
            break;
        }
    }
    // A title that points at a missing chain of its title set is unusable too.
    for (const TitleEntry& t : vmg.titles) {
        if (!usable[t.titleSet - 1]) continue;
        // One title asking for a chain its set lacks marks the whole set unusable.
        if (t.vtsTitle > titleSets[t.titleSet - 1].ptts.size()) usable[t.titleSet - 1] = false;
    }
    return DiscError::None;
}

}  // namespace dvdnav
