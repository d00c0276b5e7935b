// Fuzz target for the DVD Navigator's information-file parser, its virtual
// machine and its navigation-pack parser. The input is one information file
// (a manager's or a title set's), optionally followed by navigation packs:
// the file is parsed; a manager is played on its own, a title set under a
// manager made up for it; the machine then runs first play, cell ends,
// title, chapter, time and menu requests and button activations from the
// packs' highlights (forced ones at their times), seconds of play for the
// timers, with the loop bounds keeping every step finite.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/dvd_navigator/core/disc.h"
#include "platform/dvd_navigator/core/ifo_reader.h"
#include "platform/dvd_navigator/core/pack_reader.h"
#include "platform/dvd_navigator/core/parental.h"
#include "platform/dvd_navigator/core/playback_machine.h"
#include "platform/dvd_navigator/core/saved_state.h"

using namespace dvdnav;

namespace {

void drive(const Disc& disc, const uint8_t* packs, size_t packBytes) {
    PlaybackMachine m(disc);
    m.startFirstPlay();
    size_t pack = 0;
    for (int step = 0; step < 64; ++step) {
        CellPlan plan;
        m.plan(plan);
        if (pack + kPackBytes <= packBytes) {
            classifyPack(packs + pack);
            NavPack nav;
            if (parseNavPack(packs + pack, nav)) {
                m.setHighlight(nav.highlight);
                m.setReadPosition(nav.lbn, bcdToTicks(nav.cellElapsed));
                m.setVobuOperations(nav.prohibitedOps);
                m.presentationTime(nav.startPtm);
            }
            pack += kPackBytes;
        }
        switch (step % 8) {
            case 0: m.cellDone(); break;
            case 1: m.selectRelative(step / 8 % 4); break;
            case 2: m.activateButton(); break;
            case 3: m.cellDone(); break;
            case 4: m.playTitle(1 + step / 8 % 3, 1 + step % 3); break;
            case 5: m.showMenu(2 + step / 8 % 6); break;
            case 6: m.playAtTime(uint64_t(step) * 45000); break;
            case 7: m.resume(); break;
        }
        // A second of play: counter registers and the navigation timer.
        m.advanceClock(step % 2);
        m.prohibitedOperations();
        m.takeParentalRefusal();
        m.audioSubstream();
        m.subpictureSubstream();
        m.titleTicks();
        m.events.clear();
    }
    for (int t = 0; t <= int(disc.vmg.titles.size()); ++t) titleLevels(disc.vmg, t, 'U' << 8 | 'S');
    SavedState s{disc.discId, m.currentTitle(), m.currentChapter(), m.titleTicks(), m.snapshot()};
    std::vector<uint8_t> bytes = encodeState(s);
    SavedState back;
    if (decodeState(bytes.data(), bytes.size(), back)) {
        PlaybackMachine again(disc);
        again.restore(back.snapshot);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    // The information file is the input up to its own length (sectors in the
    // header), the packs follow.
    size_t fileBytes = size;
    if (size >= 0x20) {
        uint32_t lastSector =
            uint32_t(data[0x1C]) << 24 | uint32_t(data[0x1D]) << 16 | uint32_t(data[0x1E]) << 8 | data[0x1F];
        size_t claimed = (size_t(lastSector) + 1) * kPackBytes;
        if (claimed < size) fileBytes = claimed;
    }
    const uint8_t* packs = data + fileBytes;
    size_t packBytes = size - fileBytes;
    // Decoding a saved state from raw bytes as well.
    SavedState state;
    decodeState(data, size, state);

    Disc disc;
    if (std::memcmp(data, "DVDVIDEO-VMG", 12) == 0) {
        if (parseVmg(data, fileBytes, disc.vmg) != IfoError::None) return 0;
        disc.titleSets.assign(disc.vmg.titleSetCount, VtsInfo{});
        disc.usable.assign(disc.vmg.titleSetCount, false);
        drive(disc, packs, packBytes);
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
    drive(disc, packs, packBytes);
    return 0;
}
