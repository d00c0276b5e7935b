// Fuzz target for the DVD Navigator's information-file parser, its virtual
// machine, its saved states and its navigation-pack parser, driven as a user
// and a hostile bookmark drive them.
//
// Two forms of input:
// - One information file (a manager's or a title set's, "DVDVIDEO-..."),
//   optionally followed by navigation packs: a manager is played on its own,
//   a title set under a manager made up for it.
// - A whole disc: eight schedule bytes, then chunks of a 32-bit
//   little-endian length and their bytes: the manager, its title sets in
//   order, saved states ("QVDS") and navigation packs (anything else). The
//   schedule may add menu languages whose chains differ in cell count and
//   change titles' angle counts in memory, as real discs do.
// The machine then takes first play, cell ends, title, chapter, time and
// menu requests, button activations from the packs' highlights, menu
// language and angle changes, the raw saved states restored and snapshots
// of its own restored under another menu language, seconds of play for the
// timers; the loop bounds keep every step finite. A second schedule (so that
// the first draws as before) gives the disc in memory commands of every kind
// in its chains, angle blocks, stills and parental tables
// (dvd_hostile_disc.h), and adds what the filter and the application do
// besides: the player's parental level and country, parental questions
// answered, time play, highlights with hostile buttons, minutes of play at
// once, the cell end the reader probes on a copy of the machine, bookmarks
// restored before first play. Play that leaves its chain must say so to the
// reader.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/dvd_hostile_disc.h"
#include "fuzz/fuzz_schedule.h"
#include "platform/dvd_navigator/core/disc.h"
#include "platform/dvd_navigator/core/ifo_reader.h"
#include "platform/dvd_navigator/core/pack_reader.h"
#include "platform/dvd_navigator/core/parental.h"
#include "platform/dvd_navigator/core/playback_machine.h"
#include "platform/dvd_navigator/core/saved_state.h"
#include "platform/dvd_navigator/core/subpicture_properties.h"

using namespace dvdnav;

namespace {

struct Input {
    std::vector<std::vector<uint8_t>> states;  // raw saved states
    const uint8_t* packs = nullptr;
    size_t packBytes = 0;
};

// Everything a caller can ask of the machine without changing it, and what
// must hold whatever the disc and the bookmarks: the cell is one of the
// playing chain's (a read past its cells need not reach a sanitizer's red
// zone), and the reader starts within the cell it plans.
void observe(PlaybackMachine& m) {
    const Pgc* p = m.pgc();
    if (p && m.place().cell > p->cellCount) __builtin_trap();
    CellPlan plan;
    if (m.plan(plan) && (plan.startSector < plan.firstSector || plan.startSector > plan.lastSector)) __builtin_trap();
    // What the navigator hands the subpicture decoder.
    uint8_t palette[64], record[24];
    if (p) paletteProperty(*p, palette);
    highlightProperty(m.highlight(), m.selectedButton(), true, record);
    m.prohibitedOperations();
    m.takeParentalRefusal();
    m.audioStream();
    m.subpictureStream();
    m.subpictureShown();
    m.audioSubstream();
    m.subpictureSubstream();
    m.audioCount();
    m.subpictureCount();
    m.angleCount();
    m.angle();
    m.streams();
    m.titleTicks();
    m.chainTicks();
    m.currentTitle();
    m.currentChapter();
    m.pal();
    m.selectedButton();
    m.events.clear();
}

// Play that leaves its chain tells the reader so by a new generation; a
// reader told nothing plays on in the chain it was reading.
void checkCourse(const PlaybackMachine& m, const Place& before, uint32_t generation) {
    const Place& now = m.place();
    const bool moved = now.domain != before.domain || now.titleSet != before.titleSet || now.pgcn != before.pgcn;
    if (moved && m.generation() == generation) __builtin_trap();
}

// A restored bookmark's title is one of the disc's titles, and its cell
// plays.
void restoreChecked(PlaybackMachine& m, const Disc& disc, const PlaybackMachine::Snapshot& snap) {
    if (!m.restore(snap)) return;
    const int title = m.currentTitle();
    if (m.domain() == Domain::Title && (title < 1 || title > int(disc.vmg.titles.size()))) __builtin_trap();
    CellPlan plan;
    if (!m.plan(plan)) __builtin_trap();
}

// The second schedule, from the same seed bytes.
fuzzing::Schedule secondSchedule(const uint8_t* seed, size_t size) {
    uint8_t bytes[fuzzing::kScheduleBytes] = {};
    for (size_t i = 0; i < fuzzing::kScheduleBytes && i < size; ++i) bytes[i] = uint8_t(seed[i] ^ 0xA5);
    return fuzzing::Schedule(bytes, sizeof bytes);
}

uint16_t menuLanguage(const Disc& disc, fuzzing::Schedule& s) {
    std::vector<uint16_t> codes;
    for (const auto& u : disc.vmg.menus) codes.push_back(u.language);
    for (const auto& v : disc.titleSets)
        for (const auto& u : v.menus) codes.push_back(u.language);
    if (codes.empty() || s.oneIn(4)) return uint16_t(s.next());
    return codes[s.range(0, uint32_t(codes.size() - 1))];
}

// A raw saved state of the input, restored as SetState restores it.
void restoreRaw(PlaybackMachine& m, const Disc& disc, const Input& in, size_t& state) {
    if (in.states.empty()) return;
    SavedState saved;
    const auto& bytes = in.states[state++ % in.states.size()];
    if (decodeState(bytes.data(), bytes.size(), saved)) restoreChecked(m, disc, saved.snapshot);
}

// What the application and the filter do besides the user's requests.
void aside(PlaybackMachine& m, const Disc& disc, const Input& in, size_t& state, fuzzing::Schedule& u) {
    const int titles = int(disc.vmg.titles.size());
    switch (u.range(0, 9)) {
        case 0: m.askParentalLevel = u.oneIn(2); break;
        case 1: m.answerParentalLevel(u.oneIn(2)); break;
        case 2:
            // SelectParentalLevel (15: none) and SelectParentalCountry.
            m.regs.sprm[kSprmParentalLevel] = uint16_t(u.oneIn(3) ? kNoParentalLevel : u.range(1, 8));
            if (u.oneIn(2)) m.regs.sprm[kSprmCountry] = uint16_t(u.oneIn(2) ? 'U' << 8 | 'S' : u.next());
            break;
        case 3: m.playTitleAtTime(int(u.range(0, uint32_t(titles + 1))), uint64_t(u.range(0, 1u << 24))); break;
        case 4: {
            // Time play within the chain, or just past its end.
            const uint64_t length = m.chainTicks() + 90000;
            m.playAtTime(u.range(0, uint32_t(length < 0xFFFFFFFFu ? length : 0xFFFFFFFFu)));
            break;
        }
        case 5:
            // A navigation pack's buttons, and the time that ends their
            // selection.
            m.setHighlight(fuzzing::hostileHighlight(u));
            m.presentationTime(u.range(0, 1u << 20));
            break;
        case 6:
            // Minutes of play at once, as the clock passes them after a
            // still or a pause: the navigation timer runs out.
            m.advanceClock(u.range(2, 300));
            break;
        case 7: {
            // The reader asks whether the disc ends after the cell.
            PlaybackMachine probe(m);
            probe.cellDone();
            observe(probe);
            break;
        }
        default:
            // A bookmark restored into a machine that has not started.
            PlaybackMachine fresh(disc);
            restoreRaw(fresh, disc, in, state);
            observe(fresh);
            fresh.cellDone();
            observe(fresh);
            break;
    }
}

void drive(const Disc& disc, const Input& in, fuzzing::Schedule& s, fuzzing::Schedule& u) {
    PlaybackMachine m(disc);
    if (s.oneIn(4)) m.regs.sprm[kSprmMenuLanguage] = menuLanguage(disc, s);
    m.askParentalLevel = u.oneIn(2);
    m.startFirstPlay();
    std::vector<PlaybackMachine::Snapshot> taken;
    size_t pack = 0, state = 0;
    const int titles = int(disc.vmg.titles.size());
    for (int step = 0; step < 96; ++step) {
        const Place before = m.place();
        const uint32_t generation = m.generation();
        switch (s.range(0, 19)) {
            case 0:
            case 1:
            case 2: m.cellDone(); break;
            case 3: m.selectRelative(int(s.range(0, 3))); break;
            case 4: m.activateButton(); break;
            case 5: m.playTitle(int(s.range(0, uint32_t(titles + 1))), int(s.range(0, 12))); break;
            case 6: m.showMenu(int(s.range(1, 8))); break;
            case 7: m.playAtTime(uint64_t(s.range(0, 1u << 28))); break;
            case 8: m.resume(); break;
            case 9: m.regs.sprm[kSprmMenuLanguage] = menuLanguage(disc, s); break;
            case 10:
                m.selectAngle(int(s.range(0, 10)));
                m.angleCount();
                break;
            case 11: restoreRaw(m, disc, in, state); break;
            case 12:
                if (taken.size() < 8) taken.push_back(m.snapshot());
                break;
            case 13:
                if (!taken.empty()) {
                    // A bookmark of this disc, perhaps saved under another
                    // menu language or title, through its stored form.
                    PlaybackMachine::Snapshot snap = taken[s.range(0, uint32_t(taken.size() - 1))];
                    if (s.oneIn(2)) snap.registers.sprm[kSprmMenuLanguage] = menuLanguage(disc, s);
                    if (s.oneIn(3)) snap.registers.sprm[kSprmTitle] = uint16_t(s.range(0, uint32_t(titles + 2)));
                    if (s.oneIn(4)) snap.place.cell = int(s.range(0, 255));
                    SavedState saved{disc.discId, m.currentTitle(), m.currentChapter(), m.titleTicks(), snap};
                    std::vector<uint8_t> bytes = encodeState(saved);
                    SavedState back;
                    if (decodeState(bytes.data(), bytes.size(), back)) restoreChecked(m, disc, back.snapshot);
                }
                break;
            case 14:
                m.selectAudio(int(s.range(0, 8)));
                m.selectSubpicture(int(s.range(0, 33)));
                m.setSubpictureShown(s.oneIn(2));
                break;
            case 15:
                switch (s.range(0, 3)) {
                    case 0: m.playChapter(int(s.range(0, 12))); break;
                    case 1: m.nextChapter(); break;
                    case 2: m.previousChapter(); break;
                    default: m.replayChapter(); break;
                }
                break;
            case 16: m.returnFromSubmenu(); break;
            case 17:
                if (s.oneIn(2))
                    m.stop();
                else
                    m.startFirstPlay();
                break;
            case 18: m.continueHere(); break;
            default:
                m.selectButton(int(s.range(0, 37)));
                m.buttonAt(int(s.range(0, 720)), int(s.range(0, 576)));
                break;
        }
        if (pack + kPackBytes <= in.packBytes) {
            classifyPack(in.packs + pack);
            NavPack nav;
            if (parseNavPack(in.packs + pack, nav)) {
                m.setHighlight(nav.highlight);
                m.setReadPosition(nav.lbn, bcdToTicks(nav.cellElapsed));
                m.setVobuOperations(nav.prohibitedOps);
                m.presentationTime(nav.startPtm);
            }
            pack += kPackBytes;
        }
        // A second of play: counter registers and the navigation timer.
        m.advanceClock(s.range(0, 1));
        observe(m);
        if (u.oneIn(3)) {
            aside(m, disc, in, state, u);
            observe(m);
        }
        checkCourse(m, before, generation);
    }
    for (int t = 0; t <= titles; ++t) titleLevels(disc.vmg, t, 'U' << 8 | 'S');
    SavedState saved{disc.discId, m.currentTitle(), m.currentChapter(), m.titleTicks(), m.snapshot()};
    std::vector<uint8_t> bytes = encodeState(saved);
    SavedState back;
    if (decodeState(bytes.data(), bytes.size(), back)) {
        PlaybackMachine again(disc);
        if (s.oneIn(2)) again.regs.sprm[kSprmMenuLanguage] = menuLanguage(disc, s);
        restoreChecked(again, disc, back.snapshot);
        observe(again);
        again.cellDone();
        observe(again);
    }
}

// Menu languages and angles as real discs have them: a copy of a menu
// language unit under another language with more or fewer cells in its
// chains, titles with several angles.
void varyDisc(Disc& disc, fuzzing::Schedule& s) {
    auto vary = [&](std::vector<MenuLanguageUnit>& menus) {
        if (menus.empty() || !s.oneIn(2)) return;
        MenuLanguageUnit copy = menus[s.range(0, uint32_t(menus.size() - 1))];
        copy.language = uint16_t(copy.language ^ s.range(1, 0xFFFF));
        for (auto& e : copy.pgcs) {
            Pgc& p = e.pgc;
            if (p.cells.empty()) continue;
            int cells = int(s.range(1, 8));
            p.cells.resize(size_t(cells), p.cells.back());
            p.positions.resize(size_t(cells));
            p.cellCount = uint8_t(cells);
            std::vector<uint8_t> map;
            for (uint8_t entry : p.programMap)
                if (entry <= cells) map.push_back(entry);
            if (map.empty()) map.push_back(1);
            p.programMap = map;
            p.programCount = uint8_t(map.size());
        }
        if (s.oneIn(2))
            menus.push_back(std::move(copy));
        else
            menus.insert(menus.begin(), std::move(copy));
    };
    vary(disc.vmg.menus);
    for (auto& v : disc.titleSets) vary(v.menus);
    for (auto& t : disc.vmg.titles)
        if (s.oneIn(3)) t.angles = uint8_t(s.range(0, 9));
}

int wholeDisc(const uint8_t* data, size_t size) {
    fuzzing::Schedule s(data, size);
    Input in;
    Disc disc;
    bool manager = false;
    std::vector<const uint8_t*> packs;
    for (size_t at = fuzzing::kScheduleBytes; at + 4 <= size;) {
        size_t length =
            size_t(data[at]) | size_t(data[at + 1]) << 8 | size_t(data[at + 2]) << 16 | size_t(data[at + 3]) << 24;
        at += 4;
        if (length > size - at) length = size - at;
        const uint8_t* chunk = data + at;
        at += length;
        if (length >= 12 && std::memcmp(chunk, "DVDVIDEO-VMG", 12) == 0 && !manager) {
            if (parseVmg(chunk, length, disc.vmg) != IfoError::None) return 0;
            manager = true;
        } else if (length >= 12 && std::memcmp(chunk, "DVDVIDEO-VTS", 12) == 0) {
            VtsInfo vts;
            bool ok = parseVts(chunk, length, vts) == IfoError::None;
            disc.titleSets.push_back(ok ? std::move(vts) : VtsInfo{});
            disc.usable.push_back(ok);
        } else if (length >= 4 && std::memcmp(chunk, "QVDS", 4) == 0) {
            in.states.emplace_back(chunk, chunk + length);
        } else if (!in.packs) {
            in.packs = chunk;
            in.packBytes = length;
        }
    }
    if (!manager) return 0;
    // Title sets the manager counts but the input lacks are missing files.
    while (disc.titleSets.size() < disc.vmg.titleSetCount) {
        disc.titleSets.emplace_back();
        disc.usable.push_back(false);
    }
    fuzzing::Schedule u = secondSchedule(data, size);
    varyDisc(disc, s);
    fuzzing::programDisc(disc, u);
    fuzzing::rateDisc(disc, u);
    drive(disc, in, s, u);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    if (std::memcmp(data, "DVDVIDEO-", 9) != 0) return wholeDisc(data, size);
    // The information file is the input up to its own length (sectors in the
    // header), the packs follow.
    size_t fileBytes = size;
    if (size >= 0x20) {
        uint32_t lastSector =
            uint32_t(data[0x1C]) << 24 | uint32_t(data[0x1D]) << 16 | uint32_t(data[0x1E]) << 8 | data[0x1F];
        size_t claimed = (size_t(lastSector) + 1) * kPackBytes;
        if (claimed < size) fileBytes = claimed;
    }
    Input in;
    in.packs = data + fileBytes;
    in.packBytes = size - fileBytes;
    // The file's own bytes as a saved state too.
    in.states.emplace_back(data, data + (size < kSavedStateBytes ? size : kSavedStateBytes));
    fuzzing::Schedule s(data + size - fuzzing::kScheduleBytes, fuzzing::kScheduleBytes);
    fuzzing::Schedule u = secondSchedule(data + size - fuzzing::kScheduleBytes, fuzzing::kScheduleBytes);

    Disc disc;
    if (std::memcmp(data, "DVDVIDEO-VMG", 12) == 0) {
        if (parseVmg(data, fileBytes, disc.vmg) != IfoError::None) return 0;
        disc.titleSets.assign(disc.vmg.titleSetCount, VtsInfo{});
        disc.usable.assign(disc.vmg.titleSetCount, false);
        fuzzing::programDisc(disc, u);
        fuzzing::rateDisc(disc, u);
        drive(disc, in, s, u);
        return 0;
    }
    VtsInfo vts;
    if (parseVts(data, fileBytes, vts) != IfoError::None) return 0;
    // A manager whose titles are this title set's, with a first play that
    // jumps to title 1.
    disc.vmg.version = 0x11;
    disc.vmg.titleSetCount = 1;
    disc.vmg.hasFirstPlay = true;
    Command jump{};
    const uint8_t jumpTitle1[8] = {0x30, 0x02, 0, 0, 0, 1, 0, 0};
    std::memcpy(jump.bytes, jumpTitle1, 8);
    disc.vmg.firstPlay.preCommands.push_back(jump);
    for (size_t t = 0; t < vts.ptts.size(); ++t) {
        TitleEntry e;
        e.angles = 1;
        e.chapters = uint16_t(vts.ptts[t].size());
        e.titleSet = 1;
        e.vtsTitle = uint8_t(t + 1);
        disc.vmg.titles.push_back(e);
    }
    disc.titleSets.push_back(std::move(vts));
    disc.usable.push_back(true);
    varyDisc(disc, s);
    fuzzing::programDisc(disc, u);
    fuzzing::rateDisc(disc, u);
    drive(disc, in, s, u);
    return 0;
}
