// What a hostile disc may hold that mutating a corpus disc's files seldom
// gives: navigation commands of every kind with numbers near the disc's own
// counts (titles, chains, cells, buttons, menus), angle blocks, chain links,
// parental tables and button highlights. Everything stays within what the
// information file and navigation pack parsers let through, so that the
// machine sees only discs it can be given.
#pragma once

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_schedule.h"
#include "platform/dvd_navigator/core/disc.h"
#include "platform/dvd_navigator/core/pack_reader.h"

namespace fuzzing {

// Small numbers in every field a command may carry one in (cell, chain,
// program, chapter, title, title set, menu, button, goto line, link), the
// command class and its kind biased to the ones the machine carries out.
inline dvdnav::Command hostileCommand(Schedule& u) {
    uint64_t v = u.next();
    v = (v & ~(7ull << 61)) | uint64_t(u.range(0, 6)) << 61;
    // The set operation or system set kind, the comparison (often none, so
    // that the command acts) and the link or jump kind.
    if (!u.oneIn(4)) v = (v & ~(0xFull << 56)) | uint64_t(u.range(0, 11)) << 56;
    if (u.oneIn(2)) v &= ~(7ull << 52);
    if (!u.oneIn(4)) v = (v & ~(0xFull << 48)) | uint64_t(u.range(0, 9)) << 48;
    for (int byte = 2; byte < 8; ++byte)
        if (!u.oneIn(3)) {
            // Some fields take the byte's top bits (a menu call's domain).
            const int shift = (7 - byte) * 8;
            const uint64_t small = u.oneIn(3) ? 0 : u.range(1, 17);
            v = (v & ~(0xFFull << shift)) | (small | (u.oneIn(4) ? uint64_t(u.range(0, 3)) << 6 : 0)) << shift;
        }
    dvdnav::Command c;
    for (int i = 0; i < 8; ++i) c.bytes[i] = uint8_t(v >> (56 - 8 * i));
    return c;
}

inline void hostileCommands(std::vector<dvdnav::Command>& list, Schedule& u, uint32_t most) {
    list.resize(u.range(0, most));
    for (auto& c : list) c = hostileCommand(u);
}

// One chain's commands, links, stills and angle blocks; its cells' command
// numbers stay within its cell command table.
inline void hostileChain(dvdnav::Pgc& p, Schedule& u) {
    hostileCommands(p.preCommands, u, 4);
    hostileCommands(p.postCommands, u, 4);
    hostileCommands(p.cellCommands, u, 3);
    p.nextPgc = uint16_t(u.range(0, 6));
    p.prevPgc = uint16_t(u.range(0, 6));
    p.goUpPgc = uint16_t(u.range(0, 6));
    if (u.oneIn(4)) p.stillTime = uint8_t(u.oneIn(2) ? 255 : u.range(1, 5));
    for (auto& cell : p.cells) {
        cell.cellCommand = uint8_t(u.range(0, uint32_t(p.cellCommands.size())));
        if (u.oneIn(3)) {
            cell.blockType = uint8_t(u.range(0, 1));
            cell.blockMode = uint8_t(u.range(0, 3));
        }
        if (u.oneIn(6)) cell.stillTime = uint8_t(u.oneIn(2) ? 255 : u.range(1, 5));
    }
    for (auto& a : p.audioControl)
        if (u.oneIn(4)) a = uint16_t(u.next());
    for (auto& s : p.subpictureControl)
        if (u.oneIn(8)) s = uint32_t(u.next());
}

// Some of the disc's chains rewritten, titles of other chapter and angle
// counts and playback types.
inline void programDisc(dvdnav::Disc& disc, Schedule& u) {
    if (!u.oneIn(2)) return;
    auto chains = [&](std::vector<dvdnav::PgcEntry>& list) {
        for (auto& e : list)
            if (u.oneIn(2)) hostileChain(e.pgc, u);
    };
    if (disc.vmg.hasFirstPlay && u.oneIn(2)) hostileChain(disc.vmg.firstPlay, u);
    for (auto& unit : disc.vmg.menus) chains(unit.pgcs);
    for (auto& v : disc.titleSets) {
        chains(v.pgcs);
        for (auto& unit : v.menus) chains(unit.pgcs);
    }
    auto streams = [&](dvdnav::StreamAttributes& a) {
        for (auto& audio : a.audio)
            if (u.oneIn(3)) audio.coding = uint8_t(u.range(0, 7));
    };
    streams(disc.vmg.menuStreams);
    for (auto& v : disc.titleSets) {
        streams(v.menuStreams);
        streams(v.titleStreams);
    }
    for (auto& t : disc.vmg.titles) {
        if (u.oneIn(3)) t.angles = uint8_t(u.range(1, 9));
        if (u.oneIn(4)) t.playbackType = uint8_t(u.next());
        if (u.oneIn(4)) t.chapters = uint16_t(u.range(0, 20));
    }
}

// A parental table as rated discs carry one: titles with parental ids, and
// per country, level and title set the ids that may play.
inline void rateDisc(dvdnav::Disc& disc, Schedule& u) {
    if (!u.oneIn(3)) return;
    disc.vmg.parental.clear();
    for (auto& t : disc.vmg.titles) t.parentalMask = uint16_t(u.oneIn(2) ? 1u << u.range(0, 15) : 0);
    const uint32_t countries = u.range(1, 2);
    for (uint32_t c = 0; c < countries; ++c) {
        dvdnav::ParentalCountry table;
        table.country = uint16_t(c == 0 ? 'U' << 8 | 'S' : u.next());
        table.masks.assign(8, std::vector<uint16_t>(disc.vmg.titleSetCount + 1u));
        for (auto& level : table.masks)
            for (auto& mask : level) mask = uint16_t(u.next());
        disc.vmg.parental.push_back(std::move(table));
    }
}

// A navigation pack's highlight as the pack parser gives it: buttons (at
// most 36) whose neighbours, forced selection and activation may name any
// of 0 to 63, with hostile commands.
inline dvdnav::Highlight hostileHighlight(Schedule& u) {
    dvdnav::Highlight h;
    h.status = uint16_t(u.range(0, 3));
    h.buttonCount = uint8_t(u.range(0, 36));
    h.forcedSelect = uint8_t(u.oneIn(2) ? 0 : u.range(0, 63));
    h.forcedActivate = uint8_t(u.oneIn(2) ? 0 : u.range(0, 63));
    h.selectEndPtm = u.oneIn(2) ? 0 : u.range(0, 1u << 20);
    for (auto& b : h.buttons) {
        b.colourGroup = uint8_t(u.range(0, 3));
        b.x0 = uint16_t(u.range(0, 719));
        b.x1 = uint16_t(b.x0 + u.range(0, 100));
        b.y0 = uint16_t(u.range(0, 575));
        b.y1 = uint16_t(b.y0 + u.range(0, 100));
        b.autoAction = u.oneIn(4);
        b.up = uint8_t(u.range(0, 40));
        b.down = uint8_t(u.range(0, 40));
        b.left = uint8_t(u.range(0, 40));
        b.right = uint8_t(u.range(0, 40));
        b.command = hostileCommand(u);
    }
    return h;
}

}  // namespace fuzzing
