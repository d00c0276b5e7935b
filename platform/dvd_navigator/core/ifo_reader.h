// Reading the information files of a DVD-Video folder: the video manager
// (VIDEO_TS.IFO) and the title sets (VTS_nn_0.IFO). Every offset, pointer and
// count is checked against the file; a file that does not hold together is
// refused as a whole, so that nothing later reads past what was parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dvdnav {

struct Command {
    uint8_t bytes[8] = {};
};

struct CellPlayback {
    uint8_t blockMode = 0;  // 0 not in a block, 1 first, 2 inside, 3 last cell of an angle block
    uint8_t blockType = 0;  // 1 angle block
    bool seamless = false;
    bool interleaved = false;
    bool stcDiscontinuity = false;
    bool vobuStill = false;     // each VOBU holds until its end (playback mode)
    uint8_t stillTime = 0;      // seconds after the cell, 255 holds until told
    uint8_t cellCommand = 0;    // 1-based into Pgc::cellCommands, 0 none
    uint32_t playbackTime = 0;  // BCD hh mm ss ff
    uint32_t firstSector = 0;
    uint32_t lastVobuStart = 0;
    uint32_t lastSector = 0;
};

struct CellPosition {
    uint16_t vobId = 0;
    uint8_t cellId = 0;
};

struct Pgc {
    uint8_t programCount = 0;
    uint8_t cellCount = 0;
    uint32_t playbackTime = 0;  // BCD
    uint32_t prohibitedOps = 0;
    uint16_t audioControl[8] = {};        // bit 15 available, bits 10-8 the stream's substream
    uint32_t subpictureControl[32] = {};  // bit 31 available, bits 28-24 the 4:3 substream
    uint16_t nextPgc = 0, prevPgc = 0, goUpPgc = 0;
    uint8_t stillTime = 0;
    uint8_t playbackMode = 0;
    uint8_t palette[16][4] = {};  // 0, Y, Cr, Cb as the disc holds them
    std::vector<Command> preCommands, postCommands, cellCommands;
    std::vector<uint8_t> programMap;  // entry cell (1-based) of each program
    std::vector<CellPlayback> cells;
    std::vector<CellPosition> positions;
};

// Menu types of a menu program chain's category.
enum MenuType : uint8_t {
    kMenuNone = 0,
    kMenuTitle = 2,
    kMenuRoot = 3,
    kMenuSubpicture = 4,
    kMenuAudio = 5,
    kMenuAngle = 6,
    kMenuChapter = 7,
};

struct PgcEntry {
    bool entry = false;
    uint8_t menuType = 0;     // menus: MenuType
    uint8_t titleNumber = 0;  // titles: the VTS title this chain belongs to
    uint16_t parentalMask = 0;
    Pgc pgc;
};

struct MenuLanguageUnit {
    uint16_t language = 0;  // two ASCII letters, big-endian
    uint8_t existence = 0;
    std::vector<PgcEntry> pgcs;
};

struct VideoAttributes {
    uint16_t raw = 0;
    uint8_t compression() const { return raw >> 14; }     // 0 MPEG-1, 1 MPEG-2
    uint8_t standard() const { return (raw >> 12) & 3; }  // 0 NTSC, 1 PAL
    uint8_t aspect() const { return (raw >> 10) & 3; }    // 0 4:3, 3 16:9
    uint8_t resolution() const { return (raw >> 3) & 7; }
};

struct AudioAttributes {
    uint8_t coding = 0;        // 0 AC-3, 2 MPEG-1, 3 MPEG-2, 4 LPCM, 6 DTS
    uint8_t languageType = 0;  // 1: language holds a code
    uint8_t applicationMode = 0;
    uint8_t quantization = 0;
    uint8_t sampleRate = 0;  // 0: 48 kHz
    uint8_t channels = 0;    // count
    uint16_t language = 0;
    uint8_t extension = 0;
};

struct SubpictureAttributes {
    uint8_t coding = 0;
    uint8_t languageType = 0;
    uint16_t language = 0;
    uint8_t extension = 0;
};

struct StreamAttributes {
    VideoAttributes video;
    std::vector<AudioAttributes> audio;
    std::vector<SubpictureAttributes> subpicture;
};

struct TitleEntry {
    uint8_t playbackType = 0;
    uint8_t angles = 0;
    uint16_t chapters = 0;
    uint16_t parentalMask = 0;
    uint8_t titleSet = 0;
    uint8_t vtsTitle = 0;
    uint32_t vtsStartSector = 0;
};

struct ParentalCountry {
    uint16_t country = 0;  // two ASCII letters
    // masks[level - 1][title set]: bits of the chains usable at that level.
    std::vector<std::vector<uint16_t>> masks;
};

struct VmgInfo {
    uint16_t version = 0;
    uint32_t category = 0;
    uint8_t excludedRegions = 0;  // bit n set: not for region n + 1
    uint16_t volumes = 0, volume = 0;
    uint8_t side = 0;
    uint16_t titleSetCount = 0;
    std::string provider;
    uint32_t menuVobStart = 0;
    bool hasFirstPlay = false;
    Pgc firstPlay;
    std::vector<TitleEntry> titles;
    std::vector<MenuLanguageUnit> menus;
    StreamAttributes menuStreams;
    std::vector<ParentalCountry> parental;
};

struct Ptt {
    uint16_t pgcn = 0;
    uint16_t pgn = 0;
};

struct VtsInfo {
    uint16_t version = 0;
    uint32_t menuVobStart = 0;
    uint32_t titleVobStart = 0;
    std::vector<std::vector<Ptt>> ptts;  // by VTS title, its chapters
    std::vector<PgcEntry> pgcs;          // title chains
    std::vector<MenuLanguageUnit> menus;
    StreamAttributes menuStreams;
    StreamAttributes titleStreams;
};

enum class IfoError {
    None,
    BadIdentifier,  // not an information file of this kind
    Truncated,      // a header or table lies past the end of the file
    BadTable,       // a count or pointer that cannot be right
};

// A whole information file in memory. On failure the output is left in an
// unspecified but destructible state.
IfoError parseVmg(const uint8_t* data, size_t size, VmgInfo& out);
IfoError parseVts(const uint8_t* data, size_t size, VtsInfo& out);

// One program chain at a byte offset of the file (exposed for tests).
IfoError parsePgc(const uint8_t* data, size_t size, size_t offset, Pgc& out);

}  // namespace dvdnav
