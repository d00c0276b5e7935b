// The DVD virtual machine's command set: the 8-byte navigation commands of
// program chains and buttons, evaluated over the general and system
// registers. Evaluation yields at most one link (where play goes next); the
// playback machine (playback_machine.h) carries the link out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dvd_navigator/core/ifo_reader.h"

namespace dvdnav {

// System parameter registers by number.
enum Sprm : int {
    kSprmMenuLanguage = 0,
    kSprmAudio = 1,
    kSprmSubpicture = 2,  // stream number, bit 6 the display flag
    kSprmAngle = 3,
    kSprmTitle = 4,
    kSprmVtsTitle = 5,
    kSprmTitlePgc = 6,
    kSprmChapter = 7,
    kSprmButton = 8,  // highlighted button number times 1024
    kSprmNavTimer = 9,
    kSprmNavTimerPgc = 10,
    kSprmKaraoke = 11,
    kSprmCountry = 12,
    kSprmParentalLevel = 13,
    kSprmVideoConfig = 14,
    kSprmAudioConfig = 15,
    kSprmAudioLanguage = 16,
    kSprmAudioLanguageExt = 17,
    kSprmSubpictureLanguage = 18,
    kSprmSubpictureLanguageExt = 19,
    kSprmRegion = 20,
    kSprmCount = 24,
};

struct Registers {
    uint16_t gprm[16] = {};
    uint16_t sprm[kSprmCount] = {};
    // Counter mode: the register counts seconds of play from its set value.
    bool counterMode[16] = {};
    uint16_t counterSetValue[16] = {};
    uint64_t counterSetAt[16] = {};  // play clock (seconds) when set
    uint64_t clockSeconds = 0;

    uint16_t readGprm(int r) const;
    void writeGprm(int r, uint16_t value);
    // Registers as the player starts them: audio 0? as DVD players do, menu
    // language "en", region 1, parental level 8 (none).
    void reset();
};

enum class LinkKind : uint8_t {
    None = 0,
    // Sub-instruction links, numbered as the command set numbers them.
    TopCell = 1,
    NextCell = 2,
    PrevCell = 3,
    TopProgram = 5,
    NextProgram = 6,
    PrevProgram = 7,
    TopPgc = 9,
    NextPgc = 10,
    PrevPgc = 11,
    GoUpPgc = 12,
    TailPgc = 13,
    Resume = 16,
    // Direct links and jumps.
    LinkPgcn = 32,
    LinkChapter,
    LinkProgram,
    LinkCell,
    Exit,
    JumpTitle,
    JumpVtsTitle,
    JumpVtsChapter,
    JumpFirstPlay,
    JumpManagerMenu,
    JumpTitleSetMenu,
    JumpManagerPgc,
    CallFirstPlay,
    CallManagerMenu,
    CallTitleSetMenu,
    CallManagerPgc,
};

struct Link {
    LinkKind kind = LinkKind::None;
    uint16_t button = 0;  // button to highlight afterwards (0 keep)
    uint16_t number = 0;  // chain, chapter, program, cell, title or menu
    uint16_t titleSet = 0;
    uint16_t vtsTitle = 0;
    uint16_t resumeCell = 0;  // calls: cell to resume at (0 the current one)
};

// Bound on commands carried out in one evaluation, so that a disc whose
// commands loop through gotos cannot hang the player.
constexpr int kMaxCommandsPerEvaluation = 4096;

constexpr size_t kNoMoreLines = SIZE_MAX;

struct Evaluation {
    bool linked = false;   // a link or jump was taken: Link is valid
    bool loopCut = false;  // the bound above was reached
    Link link;
    // A temporary parental level change asked for with askParental: the
    // evaluation stopped there. Accepted, the level is set and evaluation
    // goes on at acceptLine; refused, at refuseLine (0-based; kNoMoreLines
    // when nothing follows).
    bool parentalAsked = false;
    uint16_t askedLevel = 0;
    size_t acceptLine = kNoMoreLines, refuseLine = kNoMoreLines;
};

// Runs the commands from firstLine (0-based; gotos name 1-based lines
// within the list) until one links, a break, or the end of the list. With
// askParental a temporary parental level change stops the evaluation for
// an answer, else it is taken at once.
Evaluation evaluate(const std::vector<Command>& commands, Registers& registers, bool askParental = false,
                    size_t firstLine = 0);
// One command alone (a button's or a cell's); gotos end it.
Evaluation evaluateOne(const Command& command, Registers& registers, bool askParental = false);

}  // namespace dvdnav
