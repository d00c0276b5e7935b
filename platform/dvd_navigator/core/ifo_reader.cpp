/*
 * Parses DVD-Video manager and title set information files held in memory into VmgInfo and
 * VtsInfo. Every read goes through View, whose has check must pass before its unchecked big-endian
 * getters touch a range; CHECK returns the first failing IfoError from the enclosing function and
 * callers pass it straight up. parseVmg and parseVts read the fixed header, then follow sector
 * pointers to tables, which lead through readPgcTable and readMenus to parsePgc for each program
 * chain. Parsing stops at the first error, leaving the output partly filled.
 */
#include "platform/dvd_navigator/core/ifo_reader.h"

#include <cstring>

namespace dvdnav {
namespace {

constexpr size_t kSector = 2048;

// A bounded big-endian view of the file.
struct View {
    const uint8_t* data;
    size_t size;
    // Tests offset first so size - offset cannot wrap: with size 100, has(96, 8) compares 8 with 4
    // and fails.
    bool has(size_t offset, size_t length) const { return offset <= size && length <= size - offset; }
    // A sector pointer as a byte offset; one beyond the file reads as its end
    // (where nothing fits), also where the product would not fit a 32-bit size.
    size_t sectorOffset(uint32_t sector) const {
        // Sector 3 is byte 6144; in a 4096-byte file that clamps to 4096, so a following
        // has(table, 8) fails with Truncated.
        const uint64_t offset = uint64_t(sector) * kSector;
        return offset <= size ? size_t(offset) : size;
    }
    // No bounds check here; each caller proves the range with has first.
    uint8_t u8(size_t o) const { return data[o]; }
    uint16_t u16(size_t o) const { return uint16_t(data[o] << 8 | data[o + 1]); }
    uint32_t u32(size_t o) const {
        return uint32_t(data[o]) << 24 | uint32_t(data[o + 1]) << 16 | uint32_t(data[o + 2]) << 8 | data[o + 3];
    }
};

// Returns err from the enclosing function; the do-while keeps the macro one statement after an if.
#define CHECK(cond, err)         \
    do {                         \
        if (!(cond)) return err; \
    } while (0)

IfoError readCommands(const View& v, size_t table, Pgc& pgc) {
    CHECK(v.has(table, 8), IfoError::Truncated);
    // The 8-byte header holds the pre, post and cell command counts, then the end address.
    size_t pre = v.u16(table), post = v.u16(table + 2), cell = v.u16(table + 4);
    // The table's own end address (last byte, from its start) bounds the commands.
    size_t end = size_t(v.u16(table + 6)) + 1;
    size_t total = pre + post + cell;
    CHECK(total <= 128, IfoError::BadTable);
    // Example: 2 pre, 1 post and 3 cell commands need 8 + 6 * 8 = 56 bytes, so end must be at
    // least 56.
    CHECK(8 + total * 8 <= end || total == 0, IfoError::BadTable);
    CHECK(v.has(table + 8, total * 8), IfoError::Truncated);
    // Copies count 8-byte commands from at and advances it, so the three lists are read back to
    // back in pre, post, cell order.
    auto take = [&](std::vector<Command>& list, size_t count, size_t& at) {
        list.resize(count);
        for (auto& c : list) {
            std::memcpy(c.bytes, v.data + at, 8);
            at += 8;
        }
    };
    size_t at = table + 8;
    take(pgc.preCommands, pre, at);
    take(pgc.postCommands, post, at);
    take(pgc.cellCommands, cell, at);
    return IfoError::None;
}

IfoError readAudio(const View& v, size_t o, AudioAttributes& a) {
    CHECK(v.has(o, 8), IfoError::Truncated);
    uint8_t b0 = v.u8(o), b1 = v.u8(o + 1);
    a.coding = b0 >> 5;
    a.languageType = (b0 >> 2) & 3;
    a.applicationMode = b0 & 3;
    a.quantization = b1 >> 6;
    a.sampleRate = (b1 >> 4) & 3;
    // Channels are stored one less than the count: low bits 5 read as 6.
    a.channels = (b1 & 7) + 1;
    a.language = v.u16(o + 2);
    a.extension = v.u8(o + 5);
    return IfoError::None;
}

IfoError readSubpicture(const View& v, size_t o, SubpictureAttributes& s) {
    CHECK(v.has(o, 6), IfoError::Truncated);
    s.coding = v.u8(o) >> 5;
    s.languageType = v.u8(o) & 3;
    s.language = v.u16(o + 2);
    s.extension = v.u8(o + 5);
    return IfoError::None;
}

// Video attributes, then the audio count and 8 entries, then the
// subpicture count and its entries, as both file kinds lay them out.
IfoError readStreams(const View& v, size_t o, size_t maxSubpictures, StreamAttributes& s) {
    // This one check covers every entry read below: the 8 audio entries end at 0x44 and the
    // subpicture entries start at 0x56, e.g. 278 bytes for 32 subpictures.
    CHECK(v.has(o, 0x56 + maxSubpictures * 6), IfoError::Truncated);
    s.video.raw = v.u16(o);
    size_t audio = v.u16(o + 2);
    size_t sub = v.u16(o + 0x54);
    CHECK(audio <= 8 && sub <= maxSubpictures, IfoError::BadTable);
    s.audio.resize(audio);
    // readAudio's result is not tested because the check above already holds for each entry.
    for (size_t i = 0; i < audio; ++i) readAudio(v, o + 4 + i * 8, s.audio[i]);
    s.subpicture.resize(sub);
    for (size_t i = 0; i < sub; ++i) readSubpicture(v, o + 0x56 + i * 6, s.subpicture[i]);
    return IfoError::None;
}

// A table of program chains (PGCIT) at a byte offset.
IfoError readPgcTable(const View& v, size_t table, std::vector<PgcEntry>& out) {
    CHECK(v.has(table, 8), IfoError::Truncated);
    size_t count = v.u16(table);
    size_t end = size_t(v.u32(table + 4)) + 1;
    CHECK(count <= 32767, IfoError::BadTable);
    // A count of zero returns None here with out left as it was, so an empty table with a bad end
    // address is accepted; a non-empty one is Truncated.
    CHECK(v.has(table, end) && 8 + count * 8 <= end, count == 0 ? IfoError::None : IfoError::Truncated);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        size_t e = table + 8 + i * 8;
        PgcEntry& p = out[i];
        uint8_t cat = v.u8(e);
        // Bit 7 marks an entry chain, the low four bits give the menu type and the low seven the
        // title number.
        p.entry = cat & 0x80;
        p.menuType = cat & 0x0F;
        p.titleNumber = cat & 0x7F;
        p.parentalMask = v.u16(e + 2);
        size_t offset = v.u32(e + 4);
        // Offsets are relative to the table start and must lie past its 8-byte header and before
        // its end.
        CHECK(offset >= 8 && offset < end, IfoError::BadTable);
        // parsePgc gets the whole buffer and an absolute offset, so its own checks bound the
        // chain.
        IfoError err = parsePgc(v.data, v.size, table + offset, p.pgc);
        // The first bad chain fails the whole table; out keeps its new size with the earlier
        // entries filled.
        if (err != IfoError::None) return err;
    }
    return IfoError::None;
}

// Menu chains by language (PGCI_UT) at a sector pointer; 0 means none.
IfoError readMenus(const View& v, uint32_t sector, std::vector<MenuLanguageUnit>& out) {
    // A zero sector pointer means no menus; out is left unchanged.
    if (sector == 0) return IfoError::None;
    size_t table = v.sectorOffset(sector);
    CHECK(v.has(table, 8), IfoError::Truncated);
    size_t count = v.u16(table);
    size_t end = size_t(v.u32(table + 4)) + 1;
    CHECK(count <= 100, IfoError::BadTable);
    // Unlike readPgcTable, an empty unit table with a bad end address is Truncated.
    CHECK(v.has(table, end) && 8 + count * 8 <= end, IfoError::Truncated);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        size_t e = table + 8 + i * 8;
        out[i].language = v.u16(e);
        out[i].existence = v.u8(e + 3);
        size_t offset = v.u32(e + 4);
        CHECK(offset >= 8 && offset < end, IfoError::BadTable);
        // Each unit's chain table offset is relative to the unit table's start.
        IfoError err = readPgcTable(v, table + offset, out[i].pgcs);
        if (err != IfoError::None) return err;
    }
    return IfoError::None;
}

IfoError readParental(const View& v, uint32_t sector, uint16_t titleSets, std::vector<ParentalCountry>& out) {
    if (sector == 0) return IfoError::None;
    size_t table = v.sectorOffset(sector);
    CHECK(v.has(table, 8), IfoError::Truncated);
    size_t countries = v.u16(table);
    size_t sets = v.u16(table + 2);
    CHECK(countries <= 64 && sets <= 99, IfoError::BadTable);
    CHECK(v.has(table + 8, countries * 8), IfoError::Truncated);
    out.resize(countries);
    for (size_t c = 0; c < countries; ++c) {
        size_t e = table + 8 + c * 8;
        out[c].country = v.u16(e);
        // The block offset is relative to the table start, and each country's block is bounded on
        // its own.
        size_t offset = v.u16(e + 4);
        // 8 levels of sets + 1 masks, 2 bytes each: with 2 sets, 48 bytes.
        size_t block = 8 * (sets + 1) * 2;
        CHECK(v.has(table + offset, block), IfoError::Truncated);
        out[c].masks.assign(8, std::vector<uint16_t>(sets + 1));
        // Level 8 first, down to level 1.
        for (size_t level = 0; level < 8; ++level)
            for (size_t s = 0; s <= sets; ++s)
                out[c].masks[7 - level][s] = v.u16(table + offset + (level * (sets + 1) + s) * 2);
    }
    (void)titleSets;
    return IfoError::None;
}

}  // namespace

IfoError parsePgc(const uint8_t* data, size_t size, size_t o, Pgc& p) {
    View v{data, size};
    // 0xEC bytes cover the fixed chain header up to the four table offsets at 0xE4 to 0xEA.
    CHECK(v.has(o, 0xEC), IfoError::Truncated);
    p.programCount = v.u8(o + 2);
    p.cellCount = v.u8(o + 3);
    p.playbackTime = v.u32(o + 4);
    p.prohibitedOps = v.u32(o + 8);
    for (int i = 0; i < 8; ++i) p.audioControl[i] = v.u16(o + 0x0C + i * 2);
    for (int i = 0; i < 32; ++i) p.subpictureControl[i] = v.u32(o + 0x1C + i * 4);
    p.nextPgc = v.u16(o + 0x9C);
    p.prevPgc = v.u16(o + 0x9E);
    p.goUpPgc = v.u16(o + 0xA0);
    p.stillTime = v.u8(o + 0xA2);
    p.playbackMode = v.u8(o + 0xA3);
    std::memcpy(p.palette, data + o + 0xA4, 64);
    // These offsets are relative to the chain start o; zero means the table is absent.
    size_t commands = v.u16(o + 0xE4), programs = v.u16(o + 0xE6);
    size_t playback = v.u16(o + 0xE8), positions = v.u16(o + 0xEA);
    if (commands) {
        // Commands come before the cells because each cell's command number is checked against
        // cellCommands.size() below.
        IfoError err = readCommands(v, o + commands, p);
        if (err != IfoError::None) return err;
    }
    // A chain with programs needs its map and cells; programs point at cells
    // that exist.
    CHECK(p.programCount <= p.cellCount, IfoError::BadTable);
    if (p.programCount) {
        CHECK(programs && playback && positions, IfoError::BadTable);
        CHECK(v.has(o + programs, p.programCount), IfoError::Truncated);
        p.programMap.assign(data + o + programs, data + o + programs + p.programCount);
        for (size_t i = 0; i < p.programMap.size(); ++i) {
            CHECK(p.programMap[i] >= 1 && p.programMap[i] <= p.cellCount, IfoError::BadTable);
            CHECK(i == 0 || p.programMap[i] > p.programMap[i - 1], IfoError::BadTable);
        }
    }
    if (p.cellCount) {
        CHECK(playback && positions, IfoError::BadTable);
        // Cell playback entries are 24 bytes each and position entries 4.
        CHECK(v.has(o + playback, size_t(p.cellCount) * 24), IfoError::Truncated);
        CHECK(v.has(o + positions, size_t(p.cellCount) * 4), IfoError::Truncated);
        p.cells.resize(p.cellCount);
        p.positions.resize(p.cellCount);
        for (size_t i = 0; i < p.cellCount; ++i) {
            size_t c = o + playback + i * 24;
            CellPlayback& cell = p.cells[i];
            uint8_t b0 = v.u8(c), b1 = v.u8(c + 1);
            // Top two bits block mode, next two block type, then the seamless, interleaved and
            // stcDiscontinuity flags.
            cell.blockMode = b0 >> 6;
            cell.blockType = (b0 >> 4) & 3;
            cell.seamless = b0 & 8;
            cell.interleaved = b0 & 4;
            cell.stcDiscontinuity = b0 & 2;
            cell.vobuStill = b1 & 0x40;
            cell.stillTime = v.u8(c + 2);
            cell.cellCommand = v.u8(c + 3);
            cell.playbackTime = v.u32(c + 4);
            cell.firstSector = v.u32(c + 8);
            cell.lastVobuStart = v.u32(c + 16);
            cell.lastSector = v.u32(c + 20);
            CHECK(cell.firstSector <= cell.lastVobuStart && cell.lastVobuStart <= cell.lastSector, IfoError::BadTable);
            // A cell command number may be 0 or at most the count of cell commands read above.
            CHECK(cell.cellCommand <= p.cellCommands.size(), IfoError::BadTable);
            size_t q = o + positions + i * 4;
            p.positions[i].vobId = v.u16(q);
            p.positions[i].cellId = v.u8(q + 3);
        }
    }
    return IfoError::None;
}

IfoError parseVmg(const uint8_t* data, size_t size, VmgInfo& out) {
    View v{data, size};
    // 0x400 bytes cover every fixed field read here and in both readStreams calls.
    CHECK(v.has(0, 0x400), IfoError::Truncated);
    CHECK(std::memcmp(data, "DVDVIDEO-VMG", 12) == 0, IfoError::BadIdentifier);
    out.version = v.u16(0x20);
    out.category = v.u32(0x22);
    out.excludedRegions = v.u8(0x23);
    out.volumes = v.u16(0x26);
    out.volume = v.u16(0x28);
    out.side = v.u8(0x2A);
    out.titleSetCount = v.u16(0x3E);
    out.provider.assign(reinterpret_cast<const char*>(data + 0x40), 32);
    // Cut at the first null, then trailing spaces dropped; 32 bytes with no null end at the
    // string's own terminator.
    out.provider.resize(std::strlen(out.provider.c_str()));
    while (!out.provider.empty() && out.provider.back() == ' ') out.provider.pop_back();
    CHECK(out.titleSetCount <= 99, IfoError::BadTable);
    // The first-play chain is a byte offset, while the title, menu and parental pointers are
    // sectors converted by sectorOffset.
    uint32_t firstPlay = v.u32(0x84);
    out.menuVobStart = v.u32(0xC0);
    uint32_t titleTable = v.u32(0xC4), menuTable = v.u32(0xC8), parental = v.u32(0xCC);
    IfoError err = readStreams(v, 0x100, 1, out.menuStreams);
    if (err != IfoError::None) return err;

    out.hasFirstPlay = firstPlay != 0;
    if (out.hasFirstPlay) {
        err = parsePgc(data, size, firstPlay, out.firstPlay);
        if (err != IfoError::None) return err;
    }

    // Unlike the menu and parental tables, the title table is required.
    CHECK(titleTable != 0, IfoError::BadTable);
    size_t t = v.sectorOffset(titleTable);
    CHECK(v.has(t, 8), IfoError::Truncated);
    size_t titles = v.u16(t);
    CHECK(titles >= 1 && titles <= 99, IfoError::BadTable);
    CHECK(v.has(t + 8, titles * 12), IfoError::Truncated);
    out.titles.resize(titles);
    for (size_t i = 0; i < titles; ++i) {
        size_t e = t + 8 + i * 12;
        TitleEntry& te = out.titles[i];
        te.playbackType = v.u8(e);
        te.angles = v.u8(e + 1);
        te.chapters = v.u16(e + 2);
        te.parentalMask = v.u16(e + 4);
        te.titleSet = v.u8(e + 6);
        te.vtsTitle = v.u8(e + 7);
        te.vtsStartSector = v.u32(e + 8);
        // Holding titleSet to 1..titleSetCount is what lets Disc::open index usable with titleSet
        // - 1.
        CHECK(te.titleSet >= 1 && te.titleSet <= out.titleSetCount && te.vtsTitle >= 1, IfoError::BadTable);
        CHECK(te.angles >= 1 && te.angles <= 9, IfoError::BadTable);
    }
    err = readMenus(v, menuTable, out.menus);
    if (err != IfoError::None) return err;
    // The parental table is read last and its result is the function's.
    return readParental(v, parental, out.titleSetCount, out.parental);
}

IfoError parseVts(const uint8_t* data, size_t size, VtsInfo& out) {
    View v{data, size};
    CHECK(v.has(0, 0x400), IfoError::Truncated);
    CHECK(std::memcmp(data, "DVDVIDEO-VTS", 12) == 0, IfoError::BadIdentifier);
    out.version = v.u16(0x20);
    out.menuVobStart = v.u32(0xC0);
    out.titleVobStart = v.u32(0xC4);
    uint32_t pttTable = v.u32(0xC8), pgcTable = v.u32(0xCC), menuTable = v.u32(0xD0);
    // Menu streams at 0x100 allow one subpicture; title streams at 0x200 allow 32.
    IfoError err = readStreams(v, 0x100, 1, out.menuStreams);
    if (err != IfoError::None) return err;
    err = readStreams(v, 0x200, 32, out.titleStreams);
    if (err != IfoError::None) return err;

    CHECK(pttTable != 0 && pgcTable != 0, IfoError::BadTable);
    size_t t = v.sectorOffset(pttTable);
    CHECK(v.has(t, 8), IfoError::Truncated);
    size_t titles = v.u16(t);
    size_t end = size_t(v.u32(t + 4)) + 1;
    CHECK(titles >= 1 && titles <= 99, IfoError::BadTable);
    CHECK(v.has(t, end) && 8 + titles * 4 <= end, IfoError::Truncated);
    out.ptts.resize(titles);
    for (size_t i = 0; i < titles; ++i) {
        size_t from = v.u32(t + 8 + i * 4);
        // Each title's chapters run from its offset to the next title's, or to the table end for
        // the last: with 2 titles at 16 and 24 and end 40, the first has 2 chapters and the second
        // 4.
        size_t to = i + 1 < titles ? v.u32(t + 8 + (i + 1) * 4) : end;
        // from must lie past the offsets array, at 8 + titles * 4 or later, and from < to gives
        // every title at least one chapter.
        CHECK(from >= 8 + titles * 4 && from < to && to <= end && (to - from) % 4 == 0, IfoError::BadTable);
        size_t chapters = (to - from) / 4;
        CHECK(chapters <= 999, IfoError::BadTable);
        out.ptts[i].resize(chapters);
        for (size_t c = 0; c < chapters; ++c) {
            out.ptts[i][c].pgcn = v.u16(t + from + c * 4);
            out.ptts[i][c].pgn = v.u16(t + from + c * 4 + 2);
        }
    }
    // The chains are parsed before the chapter checks below, which need pgcs and each chain's
    // programCount.
    err = readPgcTable(v, v.sectorOffset(pgcTable), out.pgcs);
    if (err != IfoError::None) return err;
    for (auto& title : out.ptts)
        for (auto& p : title) {
            CHECK(p.pgcn >= 1 && p.pgcn <= out.pgcs.size(), IfoError::BadTable);
            // Both numbers are 1-based: pgcn picks a chain in pgcs and pgn a program inside it.
            CHECK(p.pgn >= 1 && p.pgn <= out.pgcs[p.pgcn - 1].pgc.programCount, IfoError::BadTable);
        }
    return readMenus(v, menuTable, out.menus);
}

}  // namespace dvdnav
