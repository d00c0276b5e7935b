/*
 * Keeps the current place on the disc (domain, title set, chain number, program, cell) and moves
 * it in two ways: by running a chain's pre and post commands and cell commands, and by user calls
 * such as playing a title, chapter, time or menu, pressing a button or picking a stream. The
 * evaluator returns links, and process and link turn them into new places; links_ counts them so
 * that a single step cannot loop forever. The registers, the highlight and the resume point are
 * shared by all these paths, and generation_ is raised whenever the start of reading changes. The
 * reader learns its cell from plan, reports its position through setReadPosition, and moves on
 * through cellDone. A parental question stops evaluation part way, and answerParentalLevel later
 * resumes it at the line the answer selects.
 */
#include "platform/dvd_navigator/core/playback_machine.h"

#include "platform/dvd_navigator/core/parental.h"
#include "platform/dvd_navigator/core/user_operations.h"

namespace dvdnav {

// reset sets the registers, place and highlight to their starting values before any other call.
PlaybackMachine::PlaybackMachine(const Disc& disc) : disc_(disc) { reset(); }

// Unlike toStop, this also resets the registers and drops the resume point.
void PlaybackMachine::reset() {
    regs.reset();
    place_ = Place{};
    clearHighlight();
    hasResume_ = false;
    lastTitle_ = lastChapter_ = 0;
    ++generation_;
}

// Takes a 1-based title set number. Title set 0 (the manager's domains), numbers out of range and
// sets not marked usable all give null, and pal and streams rely on that null.
const VtsInfo* PlaybackMachine::vts(int titleSet) const {
    if (titleSet < 1 || titleSet > int(disc_.titleSets.size()) || !disc_.usable[titleSet - 1]) return nullptr;
    return &disc_.titleSets[titleSet - 1];
}

namespace {
// The menu chains in the player's menu language, else the first language.
const std::vector<PgcEntry>* menuChains(const std::vector<MenuLanguageUnit>& units, uint16_t language) {
    // The first unit whose language matches; otherwise the disc's first unit.
    if (units.empty()) return nullptr;
    for (const auto& u : units)
        if (u.language == language) return &u.pgcs;
    return &units.front().pgcs;
}
}  // namespace

// The manager menu ignores titleSet. First play and stop have no list, so they give null.
const std::vector<PgcEntry>* PlaybackMachine::chains(Domain domain, int titleSet, uint16_t menuLanguage) const {
    switch (domain) {
        case Domain::ManagerMenu: return menuChains(disc_.vmg.menus, menuLanguage);
        case Domain::TitleSetMenu: {
            const VtsInfo* v = vts(titleSet);
            return v ? menuChains(v->menus, menuLanguage) : nullptr;
        }
        case Domain::Title: {
            const VtsInfo* v = vts(titleSet);
            return v ? &v->pgcs : nullptr;
        }
        default: return nullptr;
    }
}

const Pgc* PlaybackMachine::pgc() const {
    // First play has a single chain outside any list, so pgcn is ignored there.
    if (place_.domain == Domain::FirstPlay) return disc_.vmg.hasFirstPlay ? &disc_.vmg.firstPlay : nullptr;
    // A menu language changed meanwhile applies from the next chain on.
    const auto* list = chains(place_.domain, place_.titleSet, placeLanguage_);
    if (!list || place_.pgcn < 1 || place_.pgcn > int(list->size())) return nullptr;
    return &(*list)[place_.pgcn - 1].pgc;
}

// Video standard 1 counts as PAL. With no title set (manager domains) the manager's menu video
// decides. In a title set's menu, the title video of that set decides.
bool PlaybackMachine::pal() const {
    const VtsInfo* v = vts(place_.titleSet);
    return v ? v->titleStreams.video.standard() == 1 : disc_.vmg.menuStreams.video.standard() == 1;
}

// The level is read before evaluation so that noteParental can tell whether the commands changed
// it directly.
Evaluation PlaybackMachine::runCommands(const std::vector<Command>& commands) {
    uint16_t level = regs.sprm[kSprmParentalLevel];
    Evaluation e = evaluate(commands, regs, askParentalLevel);
    noteParental(e, &commands, level);
    return e;
}

Evaluation PlaybackMachine::runCommand(const Command& command) {
    uint16_t level = regs.sprm[kSprmParentalLevel];
    Evaluation e = evaluateOne(command, regs, askParentalLevel);
    noteParental(e, nullptr, level);
    return e;
}

void PlaybackMachine::noteParental(const Evaluation& e, const std::vector<Command>* commands, uint16_t levelBefore) {
    if (e.parentalAsked) {
        asked_ = ParentalQuestion{};
        asked_.pending = true;
        asked_.commands = commands;
        asked_.acceptLine = e.acceptLine;
        asked_.refuseLine = e.refuseLine;
        asked_.level = e.askedLevel;
        asked_.generation = generation_;
        notify(MachineEvent::ParentalLevelChange, e.askedLevel);
    } else if (regs.sprm[kSprmParentalLevel] != levelBefore) {
        notify(MachineEvent::ParentalLevelChange, regs.sprm[kSprmParentalLevel]);
    }
}

// The question is copied and cleared before anything runs, so a new question raised by the resumed
// commands can be stored in asked_. The call returns true whenever a question was pending,
// whatever the answer led to.
bool PlaybackMachine::answerParentalLevel(bool accept) {
    if (!parentalLevelAsked()) return false;
    const ParentalQuestion q = asked_;
    asked_ = ParentalQuestion{};
    links_ = 0;
    if (accept) regs.sprm[kSprmParentalLevel] = q.level;
    const size_t line = accept ? q.acceptLine : q.refuseLine;
    // Evaluation goes on from the line the answer picked. A link that leads nowhere falls through
    // to the chain's normal course below.
    if (q.commands && line != kNoMoreLines) {
        const uint16_t level = regs.sprm[kSprmParentalLevel];
        Evaluation e = evaluate(*q.commands, regs, askParentalLevel, line);
        noteParental(e, q.commands, level);
        if (e.linked && process(e)) return true;
        // A second question carries the first one's continuation forward, so the chain still ends
        // up where it was headed.
        if (e.parentalAsked) {
            asked_.then = q.then;
            asked_.program = q.program;
            return true;
        }
    }
    const Pgc* p = pgc();
    // ChainStart resumes at the remembered program: 0 when the question came from entering a
    // chain, and the chapter's program when it came from jumpVtsChapter.
    if (q.then == ParentalQuestion::Then::ChainStart && p) afterPreCommands(*p, q.program);
    if (q.then == ParentalQuestion::Then::ChainEnd) afterPostCommands(p);
    return true;
}

// Status 0 with no buttons means no highlight. forcedDone_ is cleared so that the next highlight's
// forced activation can fire once.
void PlaybackMachine::clearHighlight() {
    highlight_.status = 0;
    highlight_.buttonCount = 0;
    vobuOperations_ = 0;
    forcedDone_ = false;
}

// links_ is set to 0 at each user entry point and in cellDone. Chains that link to each other
// without end are therefore cut off after kMaxLinksPerStep links in a single step.
bool PlaybackMachine::bounded() { return ++links_ <= kMaxLinksPerStep; }

// DomainChange is sent only when the domain really changes.
void PlaybackMachine::setDomain(Domain d) {
    if (place_.domain == d) return;
    place_.domain = d;
    notify(MachineEvent::DomainChange, int32_t(d));
}

// Keeps the registers and the resume point, so a resume can still return after the stop.
void PlaybackMachine::toStop() {
    bool moved = place_.domain != Domain::Stop;
    place_ = Place{};
    clearHighlight();
    lastTitle_ = lastChapter_ = 0;
    ++generation_;
    if (moved) notify(MachineEvent::DomainChange, int32_t(Domain::Stop));
}

void PlaybackMachine::startFirstPlay() {
    links_ = 0;
    firstPlay();
}

// A disc without a first play chain reports NoFirstPlay and stops.
void PlaybackMachine::firstPlay() {
    clearHighlight();
    ++generation_;
    if (!disc_.vmg.hasFirstPlay) {
        notify(MachineEvent::NoFirstPlay, 0);
        if (place_.domain != Domain::Stop) toStop();
        return;
    }
    // The domain is set to Stop first so that setDomain always reports FirstPlay, even on a
    // JumpFirstPlay made from first play itself.
    place_ = Place{Domain::Stop, 0, 0, 0, 0};
    setDomain(Domain::FirstPlay);
    place_.pgcn = 0;
    const Pgc& fp = disc_.vmg.firstPlay;
    Evaluation e = runCommands(fp.preCommands);
    if (e.linked && process(e)) return;
    // Evaluation stops at the question. Answering it continues with afterPreCommands.
    if (e.parentalAsked) {
        asked_.then = ParentalQuestion::Then::ChainStart;
        return;
    }
    afterPreCommands(fp);
}

// A chain with no programs, or a program number out of range, goes straight on to the post
// commands.
void PlaybackMachine::afterPreCommands(const Pgc& p, int program) {
    if (p.programCount && playProgram(program)) return;
    afterPgc();
}

// A user stop also drops the resume point, which toStop alone keeps.
void PlaybackMachine::stop() {
    links_ = 0;
    if (place_.domain != Domain::Stop) toStop();
    hasResume_ = false;
}

// Only title chains set the title registers. Menus keep the last title's values.
void PlaybackMachine::updateTitleRegisters() {
    if (place_.domain != Domain::Title) return;
    const auto* list = chains(Domain::Title, place_.titleSet);
    const VtsInfo* v = vts(place_.titleSet);
    if (!list || !v || place_.pgcn < 1 || place_.pgcn > int(list->size())) return;
    int vtsTitle = (*list)[place_.pgcn - 1].titleNumber;
    // If the chain's title number is not one of this set's titles, the previous VTS title register
    // stays.
    if (vtsTitle < 1 || vtsTitle > int(v->ptts.size())) vtsTitle = regs.sprm[kSprmVtsTitle];
    regs.sprm[kSprmVtsTitle] = uint16_t(vtsTitle);
    regs.sprm[kSprmTitlePgc] = uint16_t(place_.pgcn);
    // Each manager title with this title set and VTS title overwrites the register, so the last
    // match wins. With no match the register keeps its value.
    for (size_t t = 0; t < disc_.vmg.titles.size(); ++t)
        if (disc_.vmg.titles[t].titleSet == place_.titleSet && disc_.vmg.titles[t].vtsTitle == vtsTitle)
            regs.sprm[kSprmTitle] = uint16_t(t + 1);
    // The chapter is the last one of this title that starts at or before
    // the current program of this chain.
    if (vtsTitle >= 1 && vtsTitle <= int(v->ptts.size())) {
        // For example, with this chain's entries at programs 1, 3 and 5 and the current program 4,
        // chapter 2 is set.
        const auto& ptts = v->ptts[vtsTitle - 1];
        for (size_t c = 0; c < ptts.size(); ++c)
            if (ptts[c].pgcn == place_.pgcn && ptts[c].pgn <= place_.pgn) regs.sprm[kSprmChapter] = uint16_t(c + 1);
    }
    int title = regs.sprm[kSprmTitle];
    // lastChapter_ is reset on a title change so that ChapterStart fires for the new title even
    // when its chapter number equals the old one.
    if (title != lastTitle_) {
        lastTitle_ = title;
        lastChapter_ = 0;
        notify(MachineEvent::TitleChange, title);
    }
    int chapter = regs.sprm[kSprmChapter];
    if (chapter != lastChapter_) {
        lastChapter_ = chapter;
        notify(MachineEvent::ChapterStart, chapter);
    }
}

// Returns false only when the chain does not exist. Once entered it returns true, even when a link
// from the pre commands leads nowhere. runPre false restarts the chain without its pre commands,
// as TopPgc does.
bool PlaybackMachine::enterPgc(Domain domain, int titleSet, int pgcn, bool runPre) {
    const auto* list = chains(domain, titleSet);
    if (!list || pgcn < 1 || pgcn > int(list->size())) return false;
    // Leaving titles forgets the last title and chapter, so coming back reports them again.
    if (domain != Domain::Title) lastTitle_ = lastChapter_ = 0;
    place_.titleSet = domain == Domain::ManagerMenu ? 0 : titleSet;
    setDomain(domain);
    place_.pgcn = pgcn;
    place_.pgn = 0;
    place_.cell = 0;
    placeLanguage_ = regs.sprm[kSprmMenuLanguage];
    startSector_ = 0;
    seekTicks_ = 0;
    clearHighlight();
    ++generation_;
    // chooseStreams runs after the place is set, so that pgc and streams refer to the new chain.
    chooseStreams();
    const Pgc& p = (*list)[pgcn - 1].pgc;
    if (runPre) {
        Evaluation e = runCommands(p.preCommands);
        if (e.linked) return process(e) || true;
        if (e.parentalAsked) {
            asked_.then = ParentalQuestion::Then::ChainStart;
            return true;
        }
    }
    afterPreCommands(p);
    return true;
}

bool PlaybackMachine::playProgram(int pgn) {
    const Pgc* p = pgc();
    if (!p || pgn < 1 || pgn > p->programCount) return false;
    place_.pgn = pgn;
    // The program map gives each program's entry cell, and both are 1-based.
    return playCell(p->programMap[pgn - 1]);
}

bool PlaybackMachine::playCell(int cell) {
    const Pgc* p = pgc();
    if (!p || cell < 1 || cell > p->cellCount) return false;
    // In an angle block, the current angle's cell.
    const CellPlayback& c = p->cells[cell - 1];
    // Block type 1 with block mode 1 marks the first cell of an angle block. The angle register
    // then picks cell + angle - 1, if that cell is still in a block. For example, a block starting
    // at cell 4 with angle 3 plays cell 6.
    if (c.blockType == 1 && c.blockMode == 1) {
        int a = regs.sprm[kSprmAngle];
        int pick = cell + (a > 0 ? a - 1 : 0);
        if (pick <= p->cellCount && p->cells[pick - 1].blockType == 1) cell = pick;
    }
    // The angle's cell is the one stored, so cellDone steps on from it. With program entries {1,
    // 3, 6}, cell 4 gives program 2.
    place_.cell = cell;
    // The program is the last one whose entry cell is at or before this cell.
    for (int i = 0; i < p->programCount; ++i)
        if (p->programMap[i] <= cell) place_.pgn = i + 1;
    // Reading starts at the cell's first sector until the reader reports otherwise. playCell does
    // not raise generation_; its callers do.
    readSector_ = p->cells[cell - 1].firstSector;
    readCellTicks_ = 0;
    updateTitleRegisters();
    return true;
}

void PlaybackMachine::afterPgc() {
    const Pgc* p = pgc();
    if (!p) {
        toStop();
        return;
    }
    // A question raised here resumes with afterPostCommands once it is answered.
    Evaluation e = runCommands(p->postCommands);
    if (e.linked && process(e)) return;
    if (e.parentalAsked) {
        asked_.then = ParentalQuestion::Then::ChainEnd;
        return;
    }
    afterPostCommands(p);
}

void PlaybackMachine::afterPostCommands(const Pgc* p) {
    if (!p) {
        toStop();
        return;
    }
    // Each next-chain link uses up one of the step's links. First play never follows a next chain.
    if (p->nextPgc && place_.domain != Domain::FirstPlay && bounded() &&
        enterPgc(place_.domain, place_.titleSet, p->nextPgc, true))
        return;
    // Nothing follows the chain: a first play without a link goes to the
    // manager menu's title menu as players do, anything else stops.
    if (place_.domain == Domain::FirstPlay && bounded() && jumpMenu(Domain::ManagerMenu, 0, kMenuTitle)) return;
    toStop();
}

void PlaybackMachine::cellDone() {
    links_ = 0;
    // Moves on from the current cell. A place that is no longer valid stops play.
    const Pgc* p = pgc();
    if (!p || place_.cell < 1 || place_.cell > p->cellCount) {
        toStop();
        return;
    }
    const CellPlayback& c = p->cells[place_.cell - 1];
    // cellCommand is a 1-based index into the chain's cell commands. A link it makes takes the
    // place of stepping to the next cell.
    if (c.cellCommand) {
        Evaluation e = runCommand(p->cellCommands[c.cellCommand - 1]);
        if (e.linked && process(e)) return;
    }
    int next = place_.cell + 1;
    // Skip the other angles of a block.
    if (c.blockType == 1) {
        while (next <= p->cellCount && p->cells[next - 1].blockType == 1 && p->cells[next - 1].blockMode != 1) ++next;
    }
    // Cleared so the next cell starts at its beginning.
    startSector_ = 0;
    seekTicks_ = 0;
    if (next <= p->cellCount && playCell(next)) return;
    afterPgc();
}

bool PlaybackMachine::process(const Evaluation& e) {
    if (!e.linked) return false;
    // Going over the limit counts as handled: play stops and the caller does nothing more.
    if (!bounded()) {
        notify(MachineEvent::Error, kErrorUnexpected);
        toStop();
        return true;
    }
    // The button goes in bits 10 and up: button 3 is 0x0C00.
    if (e.link.button) regs.sprm[kSprmButton] = uint16_t(e.link.button << 10);
    if (link(e.link)) return true;
    // A link to a place that does not exist: report it and stay.
    notify(MachineEvent::Warning, kWarningSeek);
    return false;
}

void PlaybackMachine::saveResume(int resumeCell) {
    // Only titles can be resumed. A menu call made from a menu keeps any earlier resume point.
    if (place_.domain != Domain::Title) return;
    hasResume_ = true;
    resumePlace_ = place_;
    // With a resume cell, play resumes at that cell's start. Otherwise it resumes at the last
    // sector the reader reported. resumeInternal uses the sector only when it lies inside the
    // cell.
    resumeSector_ = resumeCell ? 0 : readSector_;
    if (resumeCell) resumePlace_.cell = resumeCell;
    // Saves registers 4 to 8. restorable looks them up as kSprmTitle, kSprmVtsTitle and
    // kSprmChapter minus 4.
    for (int i = 0; i < 5; ++i) resumeSprm_[i] = regs.sprm[4 + i];
}

bool PlaybackMachine::link(const Link& l) {
    // Read before any move, because the next, previous and go-up chains belong to the chain the
    // link came from.
    const Pgc* p = pgc();
    switch (l.kind) {
        case LinkKind::None: return false;
        // The comma expressions raise generation_ only when the target exists. Otherwise the link
        // fails and leaves play unchanged.
        case LinkKind::TopCell: return place_.cell && (++generation_, playCell(place_.cell));
        case LinkKind::NextCell:
            ++generation_;
            // Past the last cell or program the post commands run, and the link counts as handled.
            if (playCell(place_.cell + 1)) return true;
            afterPgc();
            return true;
        case LinkKind::PrevCell: return place_.cell > 1 && (++generation_, playCell(place_.cell - 1));
        case LinkKind::TopProgram: return place_.pgn && (++generation_, playProgram(place_.pgn));
        case LinkKind::NextProgram:
            ++generation_;
            if (playProgram(place_.pgn + 1)) return true;
            afterPgc();
            return true;
        case LinkKind::PrevProgram: return place_.pgn > 1 && (++generation_, playProgram(place_.pgn - 1));
        case LinkKind::TopPgc: return enterPgc(place_.domain, place_.titleSet, place_.pgcn, false);
        case LinkKind::NextPgc: return p && p->nextPgc && enterPgc(place_.domain, place_.titleSet, p->nextPgc, true);
        case LinkKind::PrevPgc: return p && p->prevPgc && enterPgc(place_.domain, place_.titleSet, p->prevPgc, true);
        case LinkKind::GoUpPgc: return p && p->goUpPgc && enterPgc(place_.domain, place_.titleSet, p->goUpPgc, true);
        case LinkKind::TailPgc:
            ++generation_;
            afterPgc();
            return true;
        case LinkKind::Resume: return resumeInternal();
        case LinkKind::LinkPgcn: return enterPgc(place_.domain, place_.titleSet, l.number, true);
        case LinkKind::LinkChapter:
            if (place_.domain != Domain::Title) return false;
            // A chapter link stays in the current title, taking it from the VTS title register.
            return jumpVtsChapter(place_.titleSet, regs.sprm[kSprmVtsTitle], l.number);
        case LinkKind::LinkProgram: return ++generation_, playProgram(l.number);
        case LinkKind::LinkCell: return ++generation_, playCell(l.number);
        case LinkKind::Exit: toStop(); return true;
        case LinkKind::JumpTitle: return jumpTitle(l.number, 1);
        case LinkKind::JumpVtsTitle: return jumpVtsChapter(place_.titleSet, l.number, 1);
        case LinkKind::JumpVtsChapter: return jumpVtsChapter(place_.titleSet, l.vtsTitle, l.number);
        case LinkKind::JumpFirstPlay: firstPlay(); return true;
        case LinkKind::JumpManagerMenu: return jumpMenu(Domain::ManagerMenu, 0, l.number);
        case LinkKind::JumpTitleSetMenu: {
            // A title set's menu by manager-wide title set number.
            int ts = l.titleSet ? l.titleSet : place_.titleSet;
            if (l.vtsTitle) regs.sprm[kSprmVtsTitle] = l.vtsTitle;
            return jumpMenu(Domain::TitleSetMenu, ts, l.number);
        }
        case LinkKind::JumpManagerPgc: return enterPgc(Domain::ManagerMenu, 0, l.number, true);
        case LinkKind::CallFirstPlay:
            // Call links save the resume point before leaving. Outside titles saveResume does
            // nothing.
            saveResume(l.resumeCell);
            firstPlay();
            return true;
        case LinkKind::CallManagerMenu: saveResume(l.resumeCell); return jumpMenu(Domain::ManagerMenu, 0, l.number);
        case LinkKind::CallTitleSetMenu:
            saveResume(l.resumeCell);
            return jumpMenu(Domain::TitleSetMenu, place_.titleSet, l.number);
        case LinkKind::CallManagerPgc:
            saveResume(l.resumeCell);
            return enterPgc(Domain::ManagerMenu, 0, l.number, true);
    }
    return false;
}

bool PlaybackMachine::jumpMenu(Domain domain, int titleSet, int menuType) {
    const auto* list = chains(domain, titleSet);
    if (!list) return false;
    // The first entry chain of the requested menu type, in list order.
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].entry && (*list)[i].menuType == menuType) return enterPgc(domain, titleSet, int(i + 1), true);
    return false;
}

bool PlaybackMachine::jumpVtsChapter(int titleSet, int vtsTitle, int chapter) {
    const VtsInfo* v = vts(titleSet);
    if (!v || vtsTitle < 1 || vtsTitle > int(v->ptts.size())) return false;
    const auto& ptts = v->ptts[vtsTitle - 1];
    if (chapter < 1 || chapter > int(ptts.size())) return false;
    // Every manager title that maps to this VTS title is checked against the player's level and
    // country.
    for (size_t t = 0; t < disc_.vmg.titles.size(); ++t) {
        const TitleEntry& te = disc_.vmg.titles[t];
        if (te.titleSet == titleSet && te.vtsTitle == vtsTitle &&
            !titleAllowed(disc_.vmg, int(t + 1), regs.sprm[kSprmParentalLevel], regs.sprm[kSprmCountry])) {
            // Above the player's level: not played, and play ends.
            notify(MachineEvent::Error, kErrorLowParentalLevel);
            parentalRefused_ = true;
            toStop();
            // A refusal counts as handled, so no caller tries another course.
            return true;
        }
    }
    regs.sprm[kSprmVtsTitle] = uint16_t(vtsTitle);
    const Ptt& ptt = ptts[chapter - 1];
    // A chapter of the chain already playing skips the pre commands.
    bool samePgc = place_.domain == Domain::Title && place_.titleSet == titleSet && place_.pgcn == ptt.pgcn;
    if (!samePgc) {
        // Pre commands run on entering the chain, then play starts at the
        // chapter's program.
        const auto* list = chains(Domain::Title, titleSet);
        if (!list || ptt.pgcn > list->size()) return false;
        lastChapter_ = 0;
        place_.titleSet = titleSet;
        setDomain(Domain::Title);
        place_.pgcn = ptt.pgcn;
        place_.pgn = 0;
        place_.cell = 0;
        // Play has left its course before the pre commands run: a link of
        // theirs that leads nowhere leaves play here, not in the cell the
        // reader was at, and a question of the chain before lapses.
        ++generation_;
        startSector_ = 0;
        seekTicks_ = 0;
        clearHighlight();
        chooseStreams();
        Evaluation e = runCommands((*list)[ptt.pgcn - 1].pgc.preCommands);
        if (e.linked) return process(e) || true;
        if (e.parentalAsked) {
            asked_.then = ParentalQuestion::Then::ChainStart;
            // Answering resumes at the chapter's program rather than the chain's first.
            asked_.program = ptt.pgn;
            return true;
        }
    }
    ++generation_;
    startSector_ = 0;
    seekTicks_ = 0;
    return playProgram(ptt.pgn);
}

bool PlaybackMachine::jumpTitle(int title, int chapter) {
    if (title < 1 || title > int(disc_.vmg.titles.size())) return false;
    const TitleEntry& t = disc_.vmg.titles[title - 1];
    // Maps a manager title number to its title set and VTS title.
    return jumpVtsChapter(t.titleSet, t.vtsTitle, chapter);
}

bool PlaybackMachine::playTitle(int title, int chapter) {
    links_ = 0;
    // Playing a title on request forgets the resume point.
    hasResume_ = false;
    return jumpTitle(title, chapter);
}

bool PlaybackMachine::playChapter(int chapter) {
    links_ = 0;
    if (place_.domain != Domain::Title) return false;
    return jumpVtsChapter(place_.titleSet, regs.sprm[kSprmVtsTitle], chapter);
}

// Ticks are counted from the chain's start, at 90 kHz. The cells' BCD times are summed until the
// target falls inside a cell, and the rest becomes seekTicks_. For example, cells of 900000 and
// 1800000 ticks with a target of 1000000 give cell 2, seek 100000. A time past the end returns
// false.
bool PlaybackMachine::playAtTime(uint64_t ticks) {
    links_ = 0;
    const Pgc* p = pgc();
    if (place_.domain != Domain::Title || !p || p->cells.empty()) return false;
    uint64_t before = 0;
    for (int i = 0; i < p->cellCount; ++i) {
        uint64_t length = bcdToTicks(p->cells[i].playbackTime);
        if (ticks < before + length) {
            ++generation_;
            if (!playCell(i + 1)) return false;
            seekTicks_ = ticks > before ? ticks - before : 0;
            return true;
        }
        before += length;
    }
    return false;
}

bool PlaybackMachine::playTitleAtTime(int title, uint64_t ticks) {
    // Starts at chapter 1, then seeks within whichever chain that chapter starts.
    if (!playTitle(title, 1)) return false;
    return playAtTime(ticks);
}

bool PlaybackMachine::showMenu(int menuId) {
    links_ = 0;
    // The title menu comes from the manager. Every other menu type comes from a title set's menus.
    if (menuId < kMenuTitle || menuId > kMenuChapter) return false;
    if (menuId == kMenuTitle) {
        saveResume(0);
        return jumpMenu(Domain::ManagerMenu, 0, kMenuTitle);
    }
    int ts = place_.titleSet;
    if (ts == 0) {
        // From the manager's domains: the title set of the last title.
        int t = regs.sprm[kSprmTitle];
        if (t >= 1 && t <= int(disc_.vmg.titles.size())) ts = disc_.vmg.titles[t - 1].titleSet;
    }
    Place before = place_;
    saveResume(0);
    if (jumpMenu(Domain::TitleSetMenu, ts, menuId)) return true;
    // If no menu is entered, the place stays as it was.
    place_ = before;
    return false;
}

bool PlaybackMachine::resume() {
    links_ = 0;
    return resumeInternal();
}

bool PlaybackMachine::resumeInternal() {
    // A missing point, or a chain that is gone, leaves everything unchanged. Otherwise the point
    // is used up.
    if (!hasResume_) return false;
    const auto* list = chains(Domain::Title, resumePlace_.titleSet);
    if (!list || resumePlace_.pgcn < 1 || resumePlace_.pgcn > int(list->size())) return false;
    hasResume_ = false;
    place_.titleSet = resumePlace_.titleSet;
    setDomain(Domain::Title);
    place_.pgcn = resumePlace_.pgcn;
    // The saved title registers come back before chooseStreams, which checks the stream choices
    // against this chain.
    for (int i = 0; i < 5; ++i) regs.sprm[4 + i] = resumeSprm_[i];
    clearHighlight();
    chooseStreams();
    ++generation_;
    // No pre commands run. A cell that no longer exists stops play, yet still counts as resumed.
    if (!playCell(resumePlace_.cell)) {
        toStop();
        return true;
    }
    const Pgc* p = pgc();
    const CellPlayback& c = p->cells[place_.cell - 1];
    // The saved sector is used only inside the cell; otherwise play starts at the cell's start.
    if (resumeSector_ >= c.firstSector && resumeSector_ <= c.lastSector) startSector_ = resumeSector_;
    return true;
}

bool PlaybackMachine::returnFromSubmenu() {
    const Pgc* p = pgc();
    // Only menus with a go-up chain can go up.
    if (!p || (place_.domain != Domain::ManagerMenu && place_.domain != Domain::TitleSetMenu) || !p->goUpPgc)
        return false;
    links_ = 0;
    return enterPgc(place_.domain, place_.titleSet, p->goUpPgc, true);
}

bool PlaybackMachine::nextChapter() {
    if (place_.domain != Domain::Title) return false;
    // Past the last chapter, jumpVtsChapter fails and play stays as it is.
    return playChapter(regs.sprm[kSprmChapter] + 1);
}

bool PlaybackMachine::previousChapter() {
    if (place_.domain != Domain::Title || regs.sprm[kSprmChapter] <= 1) return false;
    return playChapter(regs.sprm[kSprmChapter] - 1);
}

bool PlaybackMachine::replayChapter() {
    if (place_.domain != Domain::Title) return false;
    return playChapter(regs.sprm[kSprmChapter]);
}

// --- buttons ---------------------------------------------------------------

void PlaybackMachine::setHighlight(const Highlight& h) {
    // Status 2 keeps everything. Status 3 swaps only the buttons' commands and keeps their
    // geometry and the selection.
    if (h.status == 2) return;  // same buttons as before
    if (h.status == 3) {
        // New commands only.
        for (int i = 0; i < 36; ++i) highlight_.buttons[i].command = h.buttons[i].command;
        return;
    }
    highlight_ = h;
    if (h.status == 0) return;
    // A forced selection within range wins. Otherwise a selection outside the new buttons falls
    // back to button 1.
    if (h.forcedSelect >= 1 && h.forcedSelect <= h.buttonCount) regs.sprm[kSprmButton] = uint16_t(h.forcedSelect << 10);
    int b = selectedButton();
    if (b < 1 || b > h.buttonCount) regs.sprm[kSprmButton] = 1 << 10;
}

// The button number is held in bits 10 to 15 of the register.
int PlaybackMachine::selectedButton() const { return regs.sprm[kSprmButton] >> 10; }

bool PlaybackMachine::selectButton(int button) {
    if (!hasButtons() || button < 1 || button > highlight_.buttonCount) return false;
    regs.sprm[kSprmButton] = uint16_t(button << 10);
    // An auto-action button runs its command at once. The call returns true whatever that command
    // does.
    if (highlight_.buttons[button - 1].autoAction) activateButton();
    return true;
}

bool PlaybackMachine::selectRelative(int direction) {
    if (!hasButtons()) return false;
    int b = selectedButton();
    // An invalid selection is treated as button 1. Directions are 0 up, 1 down, 2 left, anything
    // else right.
    if (b < 1 || b > highlight_.buttonCount) b = 1;
    const ButtonInfo& bi = highlight_.buttons[b - 1];
    int next = direction == 0 ? bi.up : direction == 1 ? bi.down : direction == 2 ? bi.left : bi.right;
    // No neighbour (0), one out of range, or the button itself leaves the selection unchanged.
    if (next < 1 || next > highlight_.buttonCount || next == b) return false;
    regs.sprm[kSprmButton] = uint16_t(next << 10);
    // Buttons with auto action activate as soon as they are selected.
    if (highlight_.buttons[next - 1].autoAction) return activateButton();
    return true;
}

int PlaybackMachine::buttonAt(int x, int y) const {
    if (!hasButtons()) return 0;
    for (int i = 0; i < highlight_.buttonCount; ++i) {
        const ButtonInfo& b = highlight_.buttons[i];
        // Edges count as inside. Where buttons overlap, the lowest-numbered one wins. 0 means no
        // button is there.
        if (x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1) return i + 1;
    }
    return 0;
}

bool PlaybackMachine::activateButton() {
    if (!hasButtons()) return false;
    int b = selectedButton();
    if (b < 1 || b > highlight_.buttonCount) return false;
    // A press is a new step, so its links are counted afresh. A link that leads nowhere is
    // reported by process, and the call still returns true.
    links_ = 0;
    Command c = highlight_.buttons[b - 1].command;
    Evaluation e = runCommand(c);
    if (e.linked) process(e);
    return true;
}

bool PlaybackMachine::presentationTime(uint32_t ptm) {
    const Highlight& h = highlight_;
    // A select end of 0 or 0xFFFFFFFF sets no deadline. Otherwise activation is forced once the
    // presentation time reaches it.
    if (forcedDone_ || !hasButtons() || h.selectEndPtm == 0 || h.selectEndPtm == 0xFFFFFFFFu || ptm < h.selectEndPtm)
        return false;
    // Set before the button is checked, so an invalid forced button is not tried again for this
    // highlight.
    forcedDone_ = true;
    // 63 means whatever button is selected.
    int button = h.forcedActivate == 63 ? selectedButton() : h.forcedActivate;
    if (button < 1 || button > h.buttonCount) return false;
    regs.sprm[kSprmButton] = uint16_t(button << 10);
    return activateButton();
}

uint32_t PlaybackMachine::prohibitedOperations() const {
    const Pgc* p = pgc();
    // The union of the VOBU's mask, the chain's mask and the mask derived from the title's
    // playback type.
    uint32_t mask = vobuOperations_ | (p ? p->prohibitedOps : 0);
    int t = currentTitle();
    if (t >= 1 && t <= int(disc_.vmg.titles.size())) mask |= titleOperations(disc_.vmg.titles[t - 1].playbackType);
    return mask;
}

void PlaybackMachine::advanceClock(uint32_t seconds) {
    if (!seconds) return;
    regs.clockSeconds += seconds;
    uint16_t& timer = regs.sprm[kSprmNavTimer];
    if (!timer) return;
    // The timer stops at 0; for example, a timer of 3 advanced by 5 seconds becomes 0.
    timer = uint16_t(timer > seconds ? timer - seconds : 0);
    // Only a timer that runs out in a title links. Outside titles it stays 0 and never fires
    // later.
    if (timer || place_.domain != Domain::Title) return;
    int target = regs.sprm[kSprmNavTimerPgc];
    links_ = 0;
    // Target 0 does nothing. A target chain that does not exist is reported and play stays.
    if (target && !enterPgc(Domain::Title, place_.titleSet, target, true)) notify(MachineEvent::Warning, kWarningSeek);
}

// --- streams ---------------------------------------------------------------

const StreamAttributes* PlaybackMachine::streams() const {
    switch (place_.domain) {
        case Domain::Title: {
            const VtsInfo* v = vts(place_.titleSet);
            return v ? &v->titleStreams : nullptr;
        }
        case Domain::TitleSetMenu: {
            const VtsInfo* v = vts(place_.titleSet);
            return v ? &v->menuStreams : nullptr;
        }
        // First play, stop and the manager menu use the manager's menu attributes.
        default: return &disc_.vmg.menuStreams;
    }
}

int PlaybackMachine::audioCount() const {
    const Pgc* p = pgc();
    const StreamAttributes* s = streams();
    if (!p || !s) return 0;
    int n = 0;
    // Gives the highest available stream plus one, not the number available: streams 0 and 2
    // available give 3. subpictureCount works the same way, using bit 31.
    for (size_t i = 0; i < s->audio.size(); ++i)
        if (p->audioControl[i] & 0x8000) n = int(i + 1);
    return n;
}

int PlaybackMachine::subpictureCount() const {
    const Pgc* p = pgc();
    const StreamAttributes* s = streams();
    if (!p || !s) return 0;
    int n = 0;
    for (size_t i = 0; i < s->subpicture.size(); ++i)
        if (p->subpictureControl[i] & 0x80000000u) n = int(i + 1);
    return n;
}

int PlaybackMachine::angleCount() const {
    int t = currentTitle();
    if (t < 1 || t > int(disc_.vmg.titles.size())) return 1;
    int a = disc_.vmg.titles[t - 1].angles;
    return a < 1 ? 1 : a;
}

// The audio register keeps the stream in bits 0 to 2. The subpicture register keeps the stream in
// bits 0 to 5 and the display flag in bit 6.
int PlaybackMachine::audioStream() const { return regs.sprm[kSprmAudio] & 7; }
int PlaybackMachine::subpictureStream() const { return regs.sprm[kSprmSubpicture] & 0x3F; }
bool PlaybackMachine::subpictureShown() const { return regs.sprm[kSprmSubpicture] & 0x40; }

void PlaybackMachine::chooseStreams() {
    // Keep a valid choice; otherwise the player's language, else the first.
    const StreamAttributes* s = streams();
    const Pgc* p = pgc();
    if (!s || !p) return;
    int a = regs.sprm[kSprmAudio];
    // A choice is kept if it is below audioCount and marked available. Otherwise the first
    // available stream in the player's audio language is picked, else the first available stream.
    // With none available the register stays.
    if (a >= audioCount() || !(p->audioControl[a & 7] & 0x8000)) {
        int pick = -1;
        for (int i = 0; i < audioCount() && pick < 0; ++i)
            if ((p->audioControl[i] & 0x8000) && s->audio[i].language == regs.sprm[kSprmAudioLanguage]) pick = i;
        for (int i = 0; i < audioCount() && pick < 0; ++i)
            if (p->audioControl[i] & 0x8000) pick = i;
        if (pick >= 0) regs.sprm[kSprmAudio] = uint16_t(pick);
    }
    int sp = regs.sprm[kSprmSubpicture] & 0x3F;
    bool shown = regs.sprm[kSprmSubpicture] & 0x40;
    // A subpicture out of range falls back to stream 0 with the display flag kept. When the chain
    // lists no subpictures, the register stays as it is.
    if (sp >= subpictureCount() && subpictureCount() > 0) regs.sprm[kSprmSubpicture] = uint16_t(shown ? 0x40 : 0);
}

bool PlaybackMachine::selectAudio(int stream) {
    const Pgc* p = pgc();
    if (!p || stream < 0 || stream >= audioCount() || !(p->audioControl[stream] & 0x8000)) return false;
    regs.sprm[kSprmAudio] = uint16_t(stream);
    return true;
}

bool PlaybackMachine::selectSubpicture(int stream) {
    const Pgc* p = pgc();
    if (!p || stream < 0 || stream >= subpictureCount() || !(p->subpictureControl[stream] & 0x80000000u)) return false;
    // The display flag is kept; only the stream bits change.
    regs.sprm[kSprmSubpicture] = uint16_t((regs.sprm[kSprmSubpicture] & 0x40) | stream);
    return true;
}

void PlaybackMachine::setSubpictureShown(bool shown) {
    regs.sprm[kSprmSubpicture] = uint16_t((regs.sprm[kSprmSubpicture] & 0x3F) | (shown ? 0x40 : 0));
}

bool PlaybackMachine::selectAngle(int angle) {
    // Angles range from 1 to angleCount, which is 1 outside titles.
    if (angle < 1 || angle > angleCount()) return false;
    regs.sprm[kSprmAngle] = uint16_t(angle);
    return true;
}

int PlaybackMachine::audioSubstream() const {
    const Pgc* p = pgc();
    int a = regs.sprm[kSprmAudio];
    const StreamAttributes* s = streams();
    // Without a usable selection, a menu that lists no audio plays substream 0x80, and anything
    // else plays none (-1).
    if (!p || !s || a >= int(s->audio.size()) || a > 7 || !(p->audioControl[a] & 0x8000)) {
        // Menus often list no audio: their first AC-3 stream then plays.
        return p && s && s->audio.empty() ? 0x80 : -1;
    }
    // Bits 8 to 10 of the control word give the stream number in the pack. For example, control
    // 0x8200 with coding 0 gives 0x82. Codings other than 0, 2, 3, 4 and 6 give -1.
    int id = p->audioControl[a] >> 8 & 7;
    switch (s->audio[a].coding) {
        case 0: return 0x80 + id;
        case 2:
        case 3: return 0xC0 + id;
        case 4: return 0xA0 + id;
        case 6: return 0x88 + id;
    }
    return -1;
}

int PlaybackMachine::subpictureSubstream() const {
    const Pgc* p = pgc();
    if (!p) return -1;
    // In menus the buttons' stream plays whatever the display flag says.
    bool menu = place_.domain == Domain::ManagerMenu || place_.domain == Domain::TitleSetMenu;
    int sp = regs.sprm[kSprmSubpicture] & 0x3F;
    if (menu) {
        // Bits 24 to 28 give the stream number in the pack: 0x83000000 gives 0x23. If menu stream
        // 0 is not marked available, 0x20 is used.
        if (p->subpictureControl[0] & 0x80000000u) return 0x20 + int(p->subpictureControl[0] >> 24 & 0x1F);
        return 0x20;
    }
    // The selected stream plays whether or not it is shown: the decoder is
    // told through the composite switch, and shows forced units regardless.
    if (sp >= 32 || !(p->subpictureControl[sp] & 0x80000000u)) return -1;
    return 0x20 + int(p->subpictureControl[sp] >> 24 & 0x1F);
}

// --- reader side -------------------------------------------------------------

bool PlaybackMachine::plan(CellPlan& out) const {
    const Pgc* p = pgc();
    // Nothing to read when stopped or when the cell is invalid.
    if (place_.domain == Domain::Stop || !p || place_.cell < 1 || place_.cell > p->cellCount) return false;
    const CellPlayback& c = p->cells[place_.cell - 1];
    out = CellPlan{};
    out.titleSet = place_.titleSet;
    // Every domain other than Title reads the menu VOB. titleSet 0 is the manager's menu VOB.
    out.menuVob = place_.domain != Domain::Title;
    out.firstSector = c.firstSector;
    out.lastSector = c.lastSector;
    // A start sector outside the cell, including the 0 left by clearing, means the cell's first
    // sector.
    out.startSector = startSector_ >= c.firstSector && startSector_ <= c.lastSector ? startSector_ : c.firstSector;
    out.seekTicks = seekTicks_;
    // timeBefore is the sum of the earlier cells' BCD times, in ticks.
    for (int i = 0; i < place_.cell - 1; ++i) out.timeBefore += bcdToTicks(p->cells[i].playbackTime);
    out.length = bcdToTicks(c.playbackTime);
    out.stillTime = c.stillTime;
    // The chain's own still follows its last cell.
    if (place_.cell == p->cellCount && !c.stillTime) out.stillTime = p->stillTime;
    out.vobuStill = c.vobuStill;
    return true;
}

// The reader's position feeds saveResume, continueHere, titleTicks and snapshot.
void PlaybackMachine::setReadPosition(uint32_t sector, uint64_t cellTicks) {
    readSector_ = sector;
    readCellTicks_ = cellTicks;
}

bool PlaybackMachine::continueHere() {
    const Pgc* p = pgc();
    if (place_.domain == Domain::Stop || !p || place_.cell < 1 || place_.cell > p->cellCount) return false;
    // Reading restarts from the last reported sector. generation_ is raised, as on every change to
    // where reading starts.
    startSector_ = readSector_;
    seekTicks_ = 0;
    ++generation_;
    return true;
}

// Both read 0 outside titles.
int PlaybackMachine::currentTitle() const { return place_.domain == Domain::Title ? regs.sprm[kSprmTitle] : 0; }
int PlaybackMachine::currentChapter() const { return place_.domain == Domain::Title ? regs.sprm[kSprmChapter] : 0; }

// Time into the current chain: the earlier cells' times plus the reader's ticks in this cell.
uint64_t PlaybackMachine::titleTicks() const {
    const Pgc* p = pgc();
    if (!p || place_.cell < 1 || place_.cell > p->cellCount) return 0;
    uint64_t t = 0;
    for (int i = 0; i < place_.cell - 1; ++i) t += bcdToTicks(p->cells[i].playbackTime);
    return t + readCellTicks_;
}

uint64_t PlaybackMachine::chainTicks() const {
    const Pgc* p = pgc();
    return p ? bcdToTicks(p->playbackTime) : 0;
}

// Only the place, the read position, the registers and the resume state are kept. The highlight,
// any question and generation_ are not.
PlaybackMachine::Snapshot PlaybackMachine::snapshot() const {
    Snapshot s;
    s.place = place_;
    s.sector = readSector_;
    s.cellTicks = readCellTicks_;
    s.registers = regs;
    s.hasResume = hasResume_;
    s.resumePlace = resumePlace_;
    s.resumeSector = resumeSector_;
    for (int i = 0; i < 5; ++i) s.resumeSprm[i] = resumeSprm_[i];
    return s;
}

// The manager title must map to exactly this title set and VTS title, and the chapter must exist
// in it.
bool PlaybackMachine::titleFits(int title, int titleSet, int vtsTitle, int chapter) const {
    if (title < 1 || title > int(disc_.vmg.titles.size())) return false;
    const TitleEntry& t = disc_.vmg.titles[title - 1];
    const VtsInfo* v = vts(titleSet);
    if (!v || t.titleSet != titleSet || t.vtsTitle != vtsTitle || vtsTitle < 1 || vtsTitle > int(v->ptts.size()))
        return false;
    return chapter >= 1 && chapter <= int(v->ptts[vtsTitle - 1].size());
}

bool PlaybackMachine::restorable(const Snapshot& s) const {
    // A bookmark is checked with its own registers: its menu language picks
    // its menu chains, its title register the title it was saved in.
    const Registers& r = s.registers;
    const Place& at = s.place;
    // First play and stop cannot be bookmarked. A manager menu must have title set 0.
    if (at.domain != Domain::ManagerMenu && at.domain != Domain::TitleSetMenu && at.domain != Domain::Title)
        return false;
    if (at.domain == Domain::ManagerMenu && at.titleSet != 0) return false;
    const auto* list = chains(at.domain, at.titleSet, r.sprm[kSprmMenuLanguage]);
    if (!list || at.pgcn < 1 || at.pgcn > int(list->size())) return false;
    const Pgc& p = (*list)[at.pgcn - 1].pgc;
    if (at.cell < 1 || at.cell > p.cellCount || at.pgn > p.programCount) return false;
    const int titles = int(disc_.vmg.titles.size());
    const int title = r.sprm[kSprmTitle];
    const int angle = r.sprm[kSprmAngle];
    // Menus keep the last title's number (1 from the start, on any disc).
    if (title > (titles > 1 ? titles : 1) || angle < 1 || angle > 9) return false;
    if (at.domain == Domain::Title) {
        if (!titleFits(title, at.titleSet, r.sprm[kSprmVtsTitle], r.sprm[kSprmChapter])) return false;
        const int angles = disc_.vmg.titles[title - 1].angles;
        if (angle > (angles < 1 ? 1 : angles)) return false;
        // The level and country are the machine's own, not the bookmark's, because restore keeps
        // those settings.
        if (!titleAllowed(disc_.vmg, title, regs.sprm[kSprmParentalLevel], regs.sprm[kSprmCountry])) return false;
    }
    if (s.hasResume) {
        // A resume point is a cell of a title chain, with that title's
        // registers (4 to 8).
        const Place& back = s.resumePlace;
        if (back.domain != Domain::Title) return false;
        // Title chains do not depend on the menu language, so 0 is passed.
        const auto* titleChains = chains(Domain::Title, back.titleSet, 0);
        if (!titleChains || back.pgcn < 1 || back.pgcn > int(titleChains->size())) return false;
        if (back.cell < 1 || back.cell > (*titleChains)[back.pgcn - 1].pgc.cellCount) return false;
        const uint16_t* saved = s.resumeSprm;
        if (!titleFits(saved[kSprmTitle - 4], back.titleSet, saved[kSprmVtsTitle - 4], saved[kSprmChapter - 4]))
            return false;
    }
    return true;
}

bool PlaybackMachine::restore(const Snapshot& s) {
    // All or nothing: nothing of the machine changes for a bookmark that
    // does not fit this disc.
    if (!restorable(s)) return false;
    links_ = 0;
    // The player's own settings are not the bookmark's to change.
    const uint16_t country = regs.sprm[kSprmCountry], level = regs.sprm[kSprmParentalLevel];
    const uint16_t region = regs.sprm[kSprmRegion];
    regs = s.registers;
    regs.sprm[kSprmCountry] = country;
    regs.sprm[kSprmParentalLevel] = level;
    regs.sprm[kSprmRegion] = region;
    hasResume_ = s.hasResume;
    resumePlace_ = s.resumePlace;
    resumeSector_ = s.resumeSector;
    for (int i = 0; i < 5; ++i) resumeSprm_[i] = s.resumeSprm[i];
    place_.titleSet = s.place.titleSet;
    setDomain(s.place.domain);
    place_.pgcn = s.place.pgcn;
    // Taken from the bookmark's language register, so pgc resolves the same list that restorable
    // checked.
    placeLanguage_ = regs.sprm[kSprmMenuLanguage];
    clearHighlight();
    // Cleared so that playCell's register update reports the title and chapter again.
    lastTitle_ = lastChapter_ = 0;
    ++generation_;
    // The cell was checked against this chain, so it plays.
    playCell(s.place.cell);
    const CellPlayback& c = pgc()->cells[place_.cell - 1];
    // 0 makes plan start at the cell's first sector when the saved sector lies outside this cell.
    startSector_ = s.sector >= c.firstSector && s.sector <= c.lastSector ? s.sector : 0;
    seekTicks_ = 0;
    return true;
}

}  // namespace dvdnav
