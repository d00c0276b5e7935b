// The DVD playback machine: domains (first play, manager menu, title-set
// menu, title, stop), the current program chain, program and cell, the
// pre, post and cell commands and the links they take, calls and resume,
// the streams chosen from the registers, and the events a navigator reports
// on the way. It reads no VOB: the pack reader plays the cell the machine
// plans and tells it when the cell is over.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/dvd_navigator/core/disc.h"
#include "platform/dvd_navigator/core/nav_commands.h"
#include "platform/dvd_navigator/core/pack_reader.h"

namespace dvdnav {

enum class Domain : uint8_t { FirstPlay = 1, ManagerMenu = 2, TitleSetMenu = 3, Title = 4, Stop = 5 };

// What the navigator tells the application, in the order it happened.
struct MachineEvent {
    enum Kind { DomainChange, TitleChange, ChapterStart, NoFirstPlay, Error, Warning, ParentalLevelChange } kind;
    int32_t value = 0;
};

// Error and warning codes as the DVD events carry them.
enum : int32_t {
    kErrorUnexpected = 1,
    kErrorInvalidDvd10Disc = 3,
    kErrorInvalidDiscRegion = 4,
    kErrorLowParentalLevel = 5,
    kWarningOpen = 4,
    kWarningSeek = 5,
    kWarningRead = 6,
};

struct Place {
    Domain domain = Domain::Stop;
    int titleSet = 0;  // 0 in the manager's domains
    int pgcn = 0;      // 0: the first-play chain
    int pgn = 0;
    int cell = 0;  // 1-based; 0 before the first
};

// The cell the reader plays next.
struct CellPlan {
    int titleSet = 0;
    bool menuVob = false;
    uint32_t firstSector = 0;
    uint32_t lastSector = 0;
    uint32_t startSector = 0;  // where reading begins (resume, time play)
    uint64_t seekTicks = 0;    // skip VOBUs that end before this cell time
    uint64_t timeBefore = 0;   // chain time of the cells before, 90 kHz
    uint64_t length = 0;       // the cell's own playback time, 90 kHz
    uint8_t stillTime = 0;     // after the cell: 0 none, 255 until told
    bool vobuStill = false;
};

// Links followed in one step before the disc counts as looping; real discs
// take a handful.
constexpr int kMaxLinksPerStep = 128;

class PlaybackMachine {
public:
    explicit PlaybackMachine(const Disc& disc);

    // Registers to their start values, the stop domain.
    void reset();
    // First play: the first-play chain, or a NoFirstPlay event and the stop
    // domain when the disc has none.
    void startFirstPlay();

    // Application requests; false when the disc has no such place (nothing
    // changes then).
    bool playTitle(int title, int chapter = 1);
    bool playChapter(int chapter);    // in the current title
    bool playAtTime(uint64_t ticks);  // in the current title
    bool playTitleAtTime(int title, uint64_t ticks);
    bool showMenu(int menuId);  // DVD_MENU_ID values 2 to 7
    bool resume();
    bool returnFromSubmenu();
    bool nextChapter();
    bool previousChapter();
    bool replayChapter();
    void stop();

    // Buttons of the current highlight (set by the reader from each
    // navigation pack).
    void setHighlight(const Highlight& highlight);
    const Highlight& highlight() const { return highlight_; }
    bool hasButtons() const { return highlight_.status != 0 && highlight_.buttonCount > 0; }
    int selectedButton() const;
    bool selectButton(int button);
    // direction 0 up, 1 down, 2 left, 3 right
    bool selectRelative(int direction);
    // The button under a point of the picture, 0 when none.
    int buttonAt(int x, int y) const;
    bool activateButton();
    // The presentation time (90 kHz, as the navigation packs count it) has
    // reached ptm: once the highlight's selection period ends there, its
    // forced-activate button (63: the selected one) is activated. True when
    // a button was activated.
    bool presentationTime(uint32_t ptm);

    // Streams: 0-based numbers as the program chain lists them.
    bool selectAudio(int stream);
    bool selectSubpicture(int stream);
    void setSubpictureShown(bool shown);
    bool selectAngle(int angle);
    int audioStream() const;
    int subpictureStream() const;
    bool subpictureShown() const;
    // Substream ids to deliver: -1 for none. The selected subpicture stream
    // is delivered shown or not.
    int audioSubstream() const;
    int subpictureSubstream() const;
    int audioCount() const;
    int subpictureCount() const;
    int angleCount() const;
    int angle() const { return regs.sprm[kSprmAngle]; }
    const StreamAttributes* streams() const;

    // Reader side.
    bool plan(CellPlan& out) const;
    // The cell has been read (and its still has run out): cell command,
    // next cell or the chain's end.
    void cellDone();
    // Where the reader is: the sector of the VOBU under way and its cell time.
    void setReadPosition(uint32_t sector, uint64_t cellTicks);
    // The prohibition mask of the VOBU under way (from its navigation pack).
    void setVobuOperations(uint32_t mask) { vobuOperations_ = mask; }
    // What the disc prohibits now: the chain's, the VOBU's and the title's
    // own bits (UserOperation).
    uint32_t prohibitedOperations() const;
    bool allows(uint32_t operation) const { return (prohibitedOperations() & operation) == 0; }
    // True once after a jump was refused because the title is above the
    // player's parental level (play then stopped with an error event).
    bool takeParentalRefusal() {
        bool r = parentalRefused_;
        parentalRefused_ = false;
        return r;
    }
    // With askParentalLevel (the application asked to be told) a disc's
    // temporary parental level change waits for an answer: the chain's
    // commands stop there, the event carries the level asked for, and play
    // holds while parentalLevelAsked. Without it the change is taken at once.
    bool askParentalLevel = false;
    // A command that moves play lets the question lapse.
    bool parentalLevelAsked() const { return asked_.pending && asked_.generation == generation_; }
    // Accepted, the level is set and the commands go on at the command's
    // line; refused, at the next line. False when nothing waits.
    bool answerParentalLevel(bool accept);
    // Seconds of play have passed: counter registers count, and the
    // navigation timer (SPRM 9) counts down; when it runs out in a title,
    // play links to the chain in SPRM 10.
    void advanceClock(uint32_t seconds);
    // Play goes on from the VOBU under way, as after a jump (a change of
    // speed); false outside a cell.
    bool continueHere();
    // Changes every time play leaves its course (a jump, not the next cell).
    uint32_t generation() const { return generation_; }

    const Place& place() const { return place_; }
    Domain domain() const { return place_.domain; }
    const Pgc* pgc() const;
    int currentTitle() const;  // global title number, 0 outside titles
    int currentChapter() const;
    uint64_t titleTicks() const;  // time in the chain
    uint64_t chainTicks() const;  // the chain's length
    bool pal() const;

    // Saved places (bookmarks) and calls.
    struct Snapshot {
        Place place;
        uint32_t sector = 0;
        uint64_t cellTicks = 0;
        Registers registers;
        bool hasResume = false;
        Place resumePlace;
        uint32_t resumeSector = 0;
        uint16_t resumeSprm[5] = {};  // 4 to 8
    };
    Snapshot snapshot() const;
    bool restore(const Snapshot& s);

    Registers regs;
    std::deque<MachineEvent> events;

private:
    // The chains of a domain; menus in the given menu language (else the
    // first). New chains are entered in the register's language, the one
    // playing stays in the language it was entered in.
    const std::vector<PgcEntry>* chains(Domain domain, int titleSet, uint16_t menuLanguage) const;
    const std::vector<PgcEntry>* chains(Domain domain, int titleSet) const {
        return chains(domain, titleSet, regs.sprm[kSprmMenuLanguage]);
    }
    // Every place and register of a bookmark exists on this disc.
    bool restorable(const Snapshot& s) const;
    // A title of the manager's table that is this title set's title, with
    // that chapter.
    bool titleFits(int title, int titleSet, int vtsTitle, int chapter) const;
    const VtsInfo* vts(int titleSet) const;
    bool enterPgc(Domain domain, int titleSet, int pgcn, bool runPre);
    bool playProgram(int pgn);
    bool playCell(int cell);
    void afterPgc();
    bool process(const Evaluation& e);
    bool link(const Link& l);
    bool jumpTitle(int title, int chapter);
    bool jumpVtsChapter(int titleSet, int vtsTitle, int chapter);
    bool jumpMenu(Domain domain, int titleSet, int menuType);
    void saveResume(int resumeCell);
    void updateTitleRegisters();
    void setDomain(Domain d);
    void chooseStreams();
    void toStop();
    void firstPlay();
    bool resumeInternal();
    void clearHighlight();
    // The disc's commands; a parental level the disc sets is reported.
    Evaluation runCommands(const std::vector<Command>& commands);
    Evaluation runCommand(const Command& command);
    void noteParental(const Evaluation& e, const std::vector<Command>* commands, uint16_t levelBefore);
    // What follows a chain's pre and post commands when none linked.
    void afterPreCommands(const Pgc& p, int program = 1);
    void afterPostCommands(const Pgc* p);
    void notify(MachineEvent::Kind kind, int32_t value) { events.push_back({kind, value}); }
    bool bounded();

    const Disc& disc_;
    Place place_;
    Highlight highlight_;
    uint16_t placeLanguage_ = 0;  // the menu language the current chain was entered in
    uint32_t generation_ = 0;
    uint32_t readSector_ = 0;
    uint64_t readCellTicks_ = 0;
    uint32_t startSector_ = 0;
    uint64_t seekTicks_ = 0;
    int links_ = 0;
    int lastTitle_ = 0;
    int lastChapter_ = 0;
    bool hasResume_ = false;
    Place resumePlace_;
    uint32_t resumeSector_ = 0;
    uint16_t resumeSprm_[5] = {};
    uint32_t vobuOperations_ = 0;
    bool parentalRefused_ = false;
    bool forcedDone_ = false;  // the current highlight's forced activation ran
    struct ParentalQuestion {
        bool pending = false;
        const std::vector<Command>* commands = nullptr;  // null for a lone command
        size_t acceptLine = kNoMoreLines, refuseLine = kNoMoreLines;
        uint16_t level = 0;
        // What waits for the answer: the chain's first program (its pre
        // commands asked), or what follows its end (its post commands).
        enum class Then { Nothing, ChainStart, ChainEnd } then = Then::Nothing;
        int program = 1;  // where the chain starts
        uint32_t generation = 0;
    } asked_;
};

}  // namespace dvdnav
