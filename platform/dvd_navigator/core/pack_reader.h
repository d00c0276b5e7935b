// One 2,048-byte DVD pack: what it carries (video, which audio or
// subpicture substream, navigation), its presentation time, and for a
// navigation pack the presentation (PCI) and search (DSI) data the
// navigator acts on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dvd_navigator/core/ifo_reader.h"

namespace dvdnav {

constexpr size_t kPackBytes = 2048;

enum class PackKind { Other, Navigation, Video, Audio, Subpicture };

struct PackInfo {
    PackKind kind = PackKind::Other;
    uint8_t substream = 0;  // audio 0x80-0x8F/0xA0-0xA7 or 0xC0-0xC7 by stream id; subpicture 0x20-0x3F
    bool hasPts = false;
    uint64_t pts = 0;      // 90 kHz
    size_t pesOffset = 0;  // first PES start code
};

// Classifies a pack; anything that is not a well-formed MPEG-2 pack is Other.
PackInfo classifyPack(const uint8_t* pack);

struct ButtonInfo {
    uint8_t colourGroup = 0;  // 1-3, 0 none
    uint16_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool autoAction = false;
    uint8_t up = 0, down = 0, left = 0, right = 0;
    Command command;
};

struct Highlight {
    uint16_t status = 0;  // 0 none, 1 new, 2 same as before, 3 new commands only
    uint32_t startPtm = 0, endPtm = 0, selectEndPtm = 0;
    uint8_t buttonOffset = 0;
    uint8_t buttonCount = 0;
    uint8_t numericCount = 0;
    uint8_t forcedSelect = 0;
    uint8_t forcedActivate = 0;
    uint8_t colours[3][2][4] = {};  // group, select/action, AM_COLCON bytes
    ButtonInfo buttons[36];
};

struct NavPack {
    uint32_t lbn = 0;  // sector of this pack within its VOB set
    uint32_t prohibitedOps = 0;
    uint32_t startPtm = 0, endPtm = 0;
    uint32_t cellElapsed = 0;  // BCD hh mm ss ff, from the cell's start
    uint32_t vobuEnd = 0;      // last sector of the VOBU, relative to lbn
    uint32_t firstRefEnd = 0;  // last sector of its first reference (I) picture, relative to lbn
    uint32_t nextVobu = 0;     // DSI forward pointer (flags in the top bits)
    Highlight highlight;
};

// Parses the PCI and DSI of a navigation pack; false when the pack is not one.
bool parseNavPack(const uint8_t* pack, NavPack& out);

// The sector after the VOBU whose navigation pack is at `sector`, by the
// pack's end address. Widened: no end address wraps back to the pack or
// before it, so a reader that moves on by it always moves on.
inline uint64_t sectorAfterVobu(uint32_t sector, uint32_t vobuEnd) { return uint64_t(sector) + vobuEnd + 1; }

// BCD time hh mm ss ff (frame rate in the top bits of ff) in 90 kHz ticks,
// frames counted at 25 or 30 per second.
uint64_t bcdToTicks(uint32_t bcd);
uint32_t ticksToBcd(uint64_t ticks, bool pal);

// Reads sectors of a domain's VOB set: the menu VOB, or a title set's title
// VOBs 1 to 9 taken as one run of sectors.
class VobSet {
public:
    VobSet() = default;
    VobSet(const VobSet&) = delete;
    VobSet& operator=(const VobSet&) = delete;
    ~VobSet();
    // titleSet 0: the manager's menu; menu true: the title set's menu VOB.
    bool open(const std::string& folder, int titleSet, bool menu);
    void close();
    bool isOpen() const { return parts_ > 0; }
    // Total sectors of the set.
    uint64_t sectors() const { return total_; }
    // Reads one pack; false past the end or on a read error.
    bool read(uint32_t sector, uint8_t* pack);

private:
    FILE* files_[9] = {};
    uint64_t sizes_[9] = {};  // sectors of each part
    int parts_ = 0;
    uint64_t total_ = 0;
    // The reader goes forward pack by pack: a run of sectors read at once
    // saves a seek and a read call for each.
    static constexpr uint32_t kAhead = 64;
    std::vector<uint8_t> ahead_;
    uint64_t aheadFirst_ = 0;
    uint32_t aheadCount_ = 0;
};

}  // namespace dvdnav
