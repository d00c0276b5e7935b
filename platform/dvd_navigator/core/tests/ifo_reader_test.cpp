// The information files dvdauthor wrote, read as lsdvd reads them; and
// damaged copies refused without reading past them.
#include <cstring>
#include <functional>

#include "disc_fixture.h"
#include "platform/dvd_navigator/core/ifo_reader.h"

using namespace dvdnav;
using namespace dvdnav::testing;

// A "titles" line checks only the title count. Every other line names a 1-based title in its
// second word. That title is followed through the manager's title table to its title set, to that
// set's chapter list, and to the chain its first chapter starts in, and the line's own fields are
// compared against those.
TEST(IfoReader, BasicDiscMatchesLsdvd) {
    Disc disc;
    ASSERT_EQ(disc.open(basicFolder()), DiscError::None);
    auto lines = referenceLines();
    ASSERT_FALSE(lines.empty()) << "no lsdvd reference in " << mediaDir();
    int checked = 0;
    for (const auto& w : lines) {
        if (w[0] == "titles") {
            EXPECT_EQ(disc.vmg.titles.size(), std::stoul(w[1]));
            ++checked;
            continue;
        }
        size_t t = std::stoul(w[1]);
        // t is 1-based, so the bound includes the table size and the entry read is t - 1.
        ASSERT_LE(t, disc.vmg.titles.size());
        const TitleEntry& title = disc.vmg.titles[t - 1];
        // A title set that failed to load is marked unusable, and the assert stops before
        // titleSets is read for it.
        ASSERT_TRUE(disc.usable[title.titleSet - 1]);
        const VtsInfo& vts = disc.titleSets[title.titleSet - 1];
        const auto& ptts = vts.ptts[title.vtsTitle - 1];
        // Cell, audio, subpicture and palette lines are all compared against this one chain, the
        // chain of the title's first chapter.
        const Pgc& pgc = vts.pgcs[ptts[0].pgcn - 1].pgc;
        if (w[0] == "title") {
            EXPECT_EQ(title.chapters, std::stoul(w[3])) << "title " << t;
            // Word 3 is the chapter count, checked against both the title table and the length of
            // the title set's chapter list. Word 5 is the angle count.
            EXPECT_EQ(ptts.size(), std::stoul(w[3])) << "title " << t;
            EXPECT_EQ(title.angles, std::stoul(w[5]));
        } else if (w[0] == "audio") {
            size_t i = std::stoul(w[2]);
            ASSERT_LE(i, vts.titleStreams.audio.size());
            EXPECT_EQ(languageOf(vts.titleStreams.audio[i - 1].language), w[3]);
            EXPECT_EQ(vts.titleStreams.audio[i - 1].coding, 0) << "AC-3";
            // A stream listed in the reference must have the top bit of its 16-bit audio control
            // word set in the chain.
            EXPECT_TRUE(pgc.audioControl[i - 1] & 0x8000);
        } else if (w[0] == "subpicture") {
            size_t i = std::stoul(w[2]);
            ASSERT_LE(i, vts.titleStreams.subpicture.size());
            EXPECT_EQ(languageOf(vts.titleStreams.subpicture[i - 1].language), w[3]);
            // The same check as for audio, on the top bit of the 32-bit subpicture control word.
            EXPECT_TRUE(pgc.subpictureControl[i - 1] & 0x80000000u);
        } else if (w[0] == "cell") {
            size_t i = std::stoul(w[2]);
            ASSERT_LE(i, pgc.cells.size());
            EXPECT_EQ(pgc.cells[i - 1].firstSector, std::stoul(w[3])) << "title " << t << " cell " << i;
            EXPECT_EQ(pgc.cells[i - 1].lastSector, std::stoul(w[4])) << "title " << t << " cell " << i;
        } else if (w[0] == "palette") {
            // Two leading words and sixteen colours make 18. Each colour is rebuilt from bytes 1
            // to 3 of its palette entry, and byte 0 is not compared; an entry {0, 0x10, 0x80,
            // 0x80} becomes "108080".
            ASSERT_EQ(w.size(), 18u);
            for (int i = 0; i < 16; ++i) {
                // Six hex digits and the terminator fit in eight bytes.
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02x%02x%02x", pgc.palette[i][1], pgc.palette[i][2], pgc.palette[i][3]);
                EXPECT_EQ(hex, w[2 + i]) << "title " << t << " colour " << i;
            }
        }
        // Every non-"titles" line counts, including a kind that no branch matches.
        ++checked;
    }
    EXPECT_GE(checked, 12);
}

// The manager must hold one menu language unit with an entry chain of the title menu type. Title
// set 1 must hold one unit, and each of its root-menu entry chains must be a single cell with
// still time 255.
TEST(IfoReader, MenusAndFirstPlay) {
    Disc disc;
    ASSERT_EQ(disc.open(basicFolder()), DiscError::None);
    EXPECT_TRUE(disc.vmg.hasFirstPlay);
    EXPECT_FALSE(disc.vmg.firstPlay.preCommands.empty());
    ASSERT_EQ(disc.vmg.menus.size(), 1u);
    ASSERT_GE(disc.vmg.menus[0].pgcs.size(), 1u);
    bool titleMenu = false;
    // The |= keeps the flag once any chain matches, so chain order does not matter.
    for (const auto& p : disc.vmg.menus[0].pgcs) titleMenu |= p.entry && p.menuType == kMenuTitle;
    EXPECT_TRUE(titleMenu);
    const VtsInfo& vts = disc.titleSets[0];
    ASSERT_EQ(vts.menus.size(), 1u);
    bool rootMenu = false;
    for (const auto& p : vts.menus[0].pgcs) {
        if (!(p.entry && p.menuType == kMenuRoot)) continue;
        rootMenu = true;
        ASSERT_EQ(p.pgc.cells.size(), 1u);
        EXPECT_EQ(p.pgc.cells[0].stillTime, 255) << "pause=inf";
    }
    EXPECT_TRUE(rootMenu);
    EXPECT_EQ(vts.titleStreams.video.standard(), 1) << "PAL";
    EXPECT_EQ(disc.vmg.excludedRegions, 0);
    // The path may name the folder above VIDEO_TS, or VIDEO_TS.IFO itself.
    Disc above, file;
    EXPECT_EQ(above.open(mediaDir() + "/dvd/basic"), DiscError::None);
    EXPECT_EQ(file.open(basicFolder() + "/VIDEO_TS.IFO"), DiscError::None);
    // Each path form must reach the same disc, so all three ids must agree.
    EXPECT_EQ(above.discId, disc.discId);
    EXPECT_EQ(file.discId, disc.discId);
}

// Damage to the manager's file: each must be refused (or read safely),
// never read past the buffer (the sanitizer tree checks that).
TEST(IfoReader, DamagedManagerFilesAreRefused) {
    // At least two sectors are required so that the fixed header offsets the damage functions
    // write to lie inside the copy.
    std::vector<uint8_t> good = fileBytes(basicFolder() + "/VIDEO_TS.IFO");
    ASSERT_GE(good.size(), 4096u);
    struct Case {
        const char* name;
        // A plain function pointer is enough here because no damage function captures anything.
        void (*damage)(std::vector<uint8_t>&);
    } cases[] = {
        {"cut inside the header", [](std::vector<uint8_t>& b) { b.resize(0x300); }},
        {"cut before the title table", [](std::vector<uint8_t>& b) { b.resize(2048); }},
        {"wrong identifier", [](std::vector<uint8_t>& b) { b[3] = 'X'; }},
        {"title table past the end", [](std::vector<uint8_t>& b) { b[0xC4] = 0x7F; }},
        {"first play chain past the end", [](std::vector<uint8_t>& b) { b[0x84] = 0x7F; }},
        {"impossible title count",
         [](std::vector<uint8_t>& b) {
             // The two bytes at 0xC6, read big-endian, are taken as a sector number and scaled by
             // 2048 to a byte offset. For example, a value of 1 gives byte 2048, whose first two
             // bytes become 0xFFFF as the title count.
             size_t t = size_t(b[0xC6] << 8 | b[0xC7]) * 2048;
             b[t] = 0xFF;
             b[t + 1] = 0xFF;
         }},
        {"title in a title set that does not exist",
         [](std::vector<uint8_t>& b) {
             size_t t = size_t(b[0xC6] << 8 | b[0xC7]) * 2048;
             // t + 8 steps past the table's first eight bytes, and byte 6 of the first entry is
             // then set to 42.
             b[t + 8 + 6] = 42;
         }},
        {"too many audio streams", [](std::vector<uint8_t>& b) { b[0x103] = 9; }},
    };
    // Each case damages a fresh copy of the good bytes, so cases never compound, and any result
    // other than None counts as refused.
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        VmgInfo info;
        EXPECT_NE(parseVmg(bytes.data(), bytes.size(), info), IfoError::None) << c.name;
    }
    VmgInfo info;
    // The undamaged file must parse, which shows each refusal above comes from its damage.
    EXPECT_EQ(parseVmg(good.data(), good.size(), info), IfoError::None);
}

TEST(IfoReader, DamagedTitleSetFilesAreRefused) {
    std::vector<uint8_t> good = fileBytes(basicFolder() + "/VTS_01_0.IFO");
    ASSERT_GE(good.size(), 4096u);
    // Reads four big-endian bytes at o as a sector number and returns its byte offset; bytes 00 00
    // 00 02 give 4096.
    auto sectorOf = [](const std::vector<uint8_t>& b, size_t o) {
        return size_t(b[o] << 24 | b[o + 1] << 16 | b[o + 2] << 8 | b[o + 3]) * 2048;
    };
    struct Case {
        const char* name;
        // std::function is used because these lambdas capture sectorOf by reference.
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"cut", [](std::vector<uint8_t>& b) { b.resize(3000); }},
        {"chapter table past the end", [](std::vector<uint8_t>& b) { b[0xC8] = 0x40; }},
        {"chain table past the end", [](std::vector<uint8_t>& b) { b[0xCC] = 0x40; }},
        {"chain offset past its table",
         [&](std::vector<uint8_t>& b) {
             size_t t = sectorOf(b, 0xCC);
             // Byte t + 12 is the high byte of the first chain's offset, which the cases below
             // read from t + 12 to t + 15. Setting it to 0x7F pushes the offset far past the
             // table.
             b[t + 8 + 4] = 0x7F;
         }},
        {"more cells than the file holds",
         [&](std::vector<uint8_t>& b) {
             size_t t = sectorOf(b, 0xCC);
             // The first chain's offset is relative to the table start t, so it is added to t.
             size_t pgc = t + size_t(b[t + 12] << 24 | b[t + 13] << 16 | b[t + 14] << 8 | b[t + 15]);
             // Per the case name, pgc + 3 is the cell count, now 0xFF.
             b[pgc + 3] = 0xFF;
         }},
        {"program whose entry cell does not exist",
         [&](std::vector<uint8_t>& b) {
             size_t t = sectorOf(b, 0xCC);
             size_t pgc = t + size_t(b[t + 12] << 24 | b[t + 13] << 16 | b[t + 14] << 8 | b[t + 15]);
             // The 16-bit value at pgc + 0xE6 is the program map's offset within the chain. Its
             // first entry becomes 200, a cell the chain lacks.
             size_t map = pgc + size_t(b[pgc + 0xE6] << 8 | b[pgc + 0xE7]);
             b[map] = 200;
         }},
        {"cell whose last sector is before its first",
         [&](std::vector<uint8_t>& b) {
             size_t t = sectorOf(b, 0xCC);
             size_t pgc = t + size_t(b[t + 12] << 24 | b[t + 13] << 16 | b[t + 14] << 8 | b[t + 15]);
             // The cell table is found the same way through pgc + 0xE8. Raising byte 8 of its
             // first entry makes, by the case name, the last sector precede the first.
             size_t cells = pgc + size_t(b[pgc + 0xE8] << 8 | b[pgc + 0xE9]);
             b[cells + 8] = 0x7F;
         }},
        {"chapter pointing at a chain that does not exist",
         [&](std::vector<uint8_t>& b) {
             size_t t = sectorOf(b, 0xC8);
             // The chapter table is found through 0xC8. The 32-bit value at t + 8 is an offset
             // from t to the first chapter entry, whose first byte becomes 0x12.
             size_t first = size_t(b[t + 8] << 24 | b[t + 9] << 16 | b[t + 10] << 8 | b[t + 11]);
             b[t + first] = 0x12;
         }},
        {"command table claiming more commands than it holds",
         [&](std::vector<uint8_t>& b) {
             size_t t = sectorOf(b, 0xCC);
             size_t pgc = t + size_t(b[t + 12] << 24 | b[t + 13] << 16 | b[t + 14] << 8 | b[t + 15]);
             // The command table is found through pgc + 0xE4, and its first byte becomes 0x7F.
             size_t cmd = pgc + size_t(b[pgc + 0xE4] << 8 | b[pgc + 0xE5]);
             b[cmd] = 0x7F;
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        VtsInfo info;
        EXPECT_NE(parseVts(bytes.data(), bytes.size(), info), IfoError::None) << c.name;
    }
    VtsInfo info;
    // As with the manager file, the good bytes must parse.
    EXPECT_EQ(parseVts(good.data(), good.size(), info), IfoError::None);
}
