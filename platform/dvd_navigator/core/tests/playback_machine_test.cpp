// The playback machine on the corpus's disc: first play to the menu,
// buttons to titles, chapters, time play, menus and resume, the chain's end.
#include <functional>

#include "disc_fixture.h"
#include "platform/dvd_navigator/core/parental.h"
#include "platform/dvd_navigator/core/playback_machine.h"
#include "platform/dvd_navigator/core/saved_state.h"

using namespace dvdnav;
using namespace dvdnav::testing;

namespace {

// Drives a PlaybackMachine over the fixture's basic disc folder and checks where play lands and
// which events it posts. SetUp opens the disc and builds one machine per test, and the helpers act
// as the reader would: loadButtons reads the planned cell's first pack and hands its highlight to
// the machine, takeEvents drains the event queue, and finishChain reports cells done until the
// chain is left. Tests that alter the disc work on a copy of Disc and build their own machine from
// it, so the fixture's disc stays untouched. Most tests call startFirstPlay first, so later calls
// start from the menu that first play reaches.
class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here ends SetUp before a machine is built, and gtest then skips the test
        // body.
        ASSERT_EQ(disc.open(basicFolder()), DiscError::None);
        machine = std::make_unique<PlaybackMachine>(disc);
    }
    // The highlight of the planned cell's first navigation pack.
    void loadButtons() {
        // The machine never reads the disc, so it has no buttons until setHighlight is called. A
        // test therefore calls this after each move into a menu and before any button call.
        CellPlan plan;
        // plan names the cell the machine wants read next: its title set, whether it lies in the
        // menu VOBs, and the sector to start from.
        ASSERT_TRUE(machine->plan(plan));
        VobSet vobs;
        // Title set 0 with menuVob true is the manager's menu VOBs, as the first-play test below
        // shows with its plan of set 0.
        ASSERT_TRUE(vobs.open(disc.folder, plan.titleSet, plan.menuVob));
        uint8_t pack[kPackBytes];
        // startSector is where reading begins. After a resume it is the VOBU that was left, not
        // the cell's first sector, so these buttons come from wherever play restarts.
        ASSERT_TRUE(vobs.read(plan.startSector, pack));
        NavPack nav;
        ASSERT_TRUE(parseNavPack(pack, nav));
        machine->setHighlight(nav.highlight);
    }
    // Copies the queue and then empties it, so each later check sees only the events posted after
    // this call.
    std::vector<MachineEvent> takeEvents() {
        std::vector<MachineEvent> out(machine->events.begin(), machine->events.end());
        machine->events.clear();
        return out;
    }
    // Kind and value must both match. An event of the right kind with another value does not
    // count.
    static bool has(const std::vector<MachineEvent>& events, MachineEvent::Kind kind, int value) {
        for (const auto& e : events)
            if (e.kind == kind && e.value == value) return true;
        return false;
    }
    // Plays cells to the end of the current chain as the reader would.
    void finishChain() {
        // Stops once the title number changes or the domain leaves Title, for example when a post
        // command calls a menu. The cap of 20 keeps a chain that never ends from hanging the test.
        int title = machine->currentTitle();
        for (int i = 0; i < 20 && machine->currentTitle() == title && machine->domain() == Domain::Title; ++i)
            machine->cellDone();
    }

    Disc disc;
    std::unique_ptr<PlaybackMachine> machine;
};

}  // namespace

// First play's chain leads to the manager menu. Its plan is a menu VOB of set 0 with still time
// 255, so the reader would hold the still while the buttons wait.
TEST_F(Machine, FirstPlayReachesTheStillMenuWithTwoButtons) {
    machine->startFirstPlay();
    EXPECT_EQ(machine->domain(), Domain::ManagerMenu);
    auto events = takeEvents();
    // Both the pass through FirstPlay and the arrival at ManagerMenu are queued, so the events
    // hold every domain entered and not only the last.
    EXPECT_TRUE(has(events, MachineEvent::DomainChange, int(Domain::FirstPlay)));
    EXPECT_TRUE(has(events, MachineEvent::DomainChange, int(Domain::ManagerMenu)));
    CellPlan plan;
    ASSERT_TRUE(machine->plan(plan));
    EXPECT_TRUE(plan.menuVob);
    EXPECT_EQ(plan.titleSet, 0);
    EXPECT_EQ(plan.stillTime, 255);
    loadButtons();
    // Button 1 is selected once the highlight arrives, before any selection call.
    ASSERT_TRUE(machine->hasButtons());
    EXPECT_EQ(machine->highlight().buttonCount, 2);
    EXPECT_EQ(machine->selectedButton(), 1);
    // spumux's button rectangles
    EXPECT_EQ(machine->buttonAt(150, 120), 1);
    EXPECT_EQ(machine->buttonAt(150, 320), 2);
    // A point outside both rectangles gives 0, the no-button value that atPosition in the control
    // code tests for.
    EXPECT_EQ(machine->buttonAt(500, 500), 0);
    EXPECT_EQ(machine->subpictureSubstream(), 0x20) << "menus show their buttons' stream";
}

// Direction 0 is up and 1 is down, the mapping SelectRelativeButton uses. With button 1 on top, up
// fails and down moves to button 2.
TEST_F(Machine, ButtonsByDirectionAndPositionJumpToTheirTitles) {
    machine->startFirstPlay();
    loadButtons();
    EXPECT_FALSE(machine->selectRelative(0)) << "nothing above button 1";
    ASSERT_TRUE(machine->selectRelative(1));
    EXPECT_EQ(machine->selectedButton(), 2);
    takeEvents();
    // Activation runs the button's command in the same call: the register write and the jump to
    // title 2 both happen, and the domain, title and chapter events are queued together.
    ASSERT_TRUE(machine->activateButton());
    EXPECT_EQ(machine->domain(), Domain::Title);
    EXPECT_EQ(machine->currentTitle(), 2);
    EXPECT_EQ(machine->regs.readGprm(1), 2) << "the button's g1 = 2 ran";
    auto events = takeEvents();
    EXPECT_TRUE(has(events, MachineEvent::DomainChange, int(Domain::Title)));
    EXPECT_TRUE(has(events, MachineEvent::TitleChange, 2));
    EXPECT_TRUE(has(events, MachineEvent::ChapterStart, 1));

    // Back at the menu, button 1 by position plays title 1.
    machine->startFirstPlay();
    loadButtons();
    // (120, 110) lies inside button 1's box, which runs from x 100 to 300 and y 100 to 180, the
    // rectangle the subpicture test checks.
    int b = machine->buttonAt(120, 110);
    ASSERT_EQ(b, 1);
    ASSERT_TRUE(machine->selectButton(b));
    ASSERT_TRUE(machine->activateButton());
    EXPECT_EQ(machine->currentTitle(), 1);
    CellPlan plan;
    ASSERT_TRUE(machine->plan(plan));
    // A title plan reads the title VOBs, and title 1's first cell starts at sector 0 of them.
    EXPECT_FALSE(plan.menuVob);
    EXPECT_EQ(plan.firstSector, 0u);
}

// Title 1 has three cells, one chapter each. Each cellDone steps one cell and one chapter, and the
// third runs the chain's post command.
TEST_F(Machine, ChaptersFollowTheCellsAndTheChainEndCallsTheMenu) {
    machine->startFirstPlay();
    ASSERT_TRUE(machine->playTitle(1));
    takeEvents();
    EXPECT_EQ(machine->currentChapter(), 1);
    // cellDone is the reader's report that a cell has finished. The machine moves to the next cell
    // and queues ChapterStart when that cell begins a chapter.
    machine->cellDone();
    EXPECT_EQ(machine->currentChapter(), 2);
    EXPECT_TRUE(has(takeEvents(), MachineEvent::ChapterStart, 2));
    machine->cellDone();
    EXPECT_EQ(machine->currentChapter(), 3);
    machine->cellDone();  // post command: call vmgm menu 1
    EXPECT_EQ(machine->domain(), Domain::ManagerMenu);
}

// Chapters 1 to 3 map to cells 1 to 3. They are visited out of order to show that playChapter
// jumps straight to the chapter rather than stepping.
TEST_F(Machine, ChapterAndTimePlayLandOnTheirCells) {
    struct Case {
        int chapter;
        int cell;
    } chapters[] = {{1, 1}, {3, 3}, {2, 2}};
    machine->startFirstPlay();
    ASSERT_TRUE(machine->playTitle(1));
    for (const auto& c : chapters) {
        ASSERT_TRUE(machine->playChapter(c.chapter));
        EXPECT_EQ(machine->place().cell, c.cell) << "chapter " << c.chapter;
        EXPECT_EQ(machine->currentChapter(), c.chapter);
    }
    // The failed call leaves chapter 2 in place, the last chapter that succeeded.
    EXPECT_FALSE(machine->playChapter(4));
    EXPECT_EQ(machine->currentChapter(), 2) << "a chapter that does not exist changes nothing";
    // Cells last 1.84 s, 1.92 s and 2.24 s.
    struct TimeCase {
        double seconds;
        int cell;
        double intoCell;
    } times[] = {{0.5, 1, 0.5}, {3.0, 2, 1.16}, {5.0, 3, 1.24}, {5.99, 3, 2.23}};
    // The time is found by summing cell lengths. At 3.0 s, minus cell 1's 1.84 s, play is 1.16 s
    // into cell 2. At 5.0 s, minus 1.84 and 1.92, it is 1.24 s into cell 3.
    for (const auto& t : times) {
        // Time is given in 90 kHz ticks: 0.5 s is 45000. plan.seekTicks is then the offset inside
        // the cell that was found.
        ASSERT_TRUE(machine->playAtTime(uint64_t(t.seconds * 90000)));
        EXPECT_EQ(machine->place().cell, t.cell) << t.seconds << " s";
        CellPlan plan;
        ASSERT_TRUE(machine->plan(plan));
        EXPECT_NEAR(double(plan.seekTicks) / 90000, t.intoCell, 0.01) << t.seconds << " s";
    }
    // The cells add up to 1.84 + 1.92 + 2.24 = 6.00 s, so 6 s lies past the last cell. Play stays
    // at cell 3, where the previous case left it.
    EXPECT_FALSE(machine->playAtTime(6 * 90000)) << "past the title's end";
    EXPECT_EQ(machine->place().cell, 3);
    // The second argument is a chapter. The disc has two titles, so 3 is refused, and 0 is not a
    // title number.
    ASSERT_TRUE(machine->playTitle(2, 1));
    EXPECT_EQ(machine->currentTitle(), 2);
    EXPECT_FALSE(machine->playTitle(3));
    EXPECT_FALSE(machine->playTitle(0));
}

// Leaves title 1 at chapter 2 for the root menu, which is a title set menu. Resume then brings
// play back to the place it left.
TEST_F(Machine, RootMenuFromATitleAndResume) {
    machine->startFirstPlay();
    ASSERT_TRUE(machine->playTitle(1, 2));
    // The reader's position is sector 400 with 45000 ticks into the cell. The plan after resume
    // starts at this sector.
    machine->setReadPosition(400, 90000 / 2);
    ASSERT_TRUE(machine->showMenu(kMenuRoot));
    EXPECT_EQ(machine->domain(), Domain::TitleSetMenu);
    loadButtons();
    ASSERT_TRUE(machine->resume());
    EXPECT_EQ(machine->domain(), Domain::Title);
    EXPECT_EQ(machine->currentChapter(), 2);
    CellPlan plan;
    ASSERT_TRUE(machine->plan(plan));
    EXPECT_EQ(plan.startSector, 400u) << "resumes at the VOBU it left";
    // The first resume uses up the point, so a second resume has nowhere to go.
    EXPECT_FALSE(machine->resume()) << "a resume point is used once";
    // The root menu's button 1 plays title 1 chapter 2.
    ASSERT_TRUE(machine->showMenu(kMenuRoot));
    loadButtons();
    ASSERT_TRUE(machine->activateButton());
    EXPECT_EQ(machine->currentTitle(), 1);
    EXPECT_EQ(machine->currentChapter(), 2);
    // A menu the disc lacks.
    EXPECT_FALSE(machine->showMenu(kMenuAudio));
    EXPECT_EQ(machine->domain(), Domain::Title);
}

// Title 1 has two audio streams and one subpicture stream. The audio substream is 0x80 plus the
// stream number, so stream 1 gives 0x81. Subpicture stream 0 is 0x20.
TEST_F(Machine, StreamsComeFromTheChainAndTheRegisters) {
    machine->startFirstPlay();
    ASSERT_TRUE(machine->playTitle(1));
    EXPECT_EQ(machine->audioCount(), 2);
    EXPECT_EQ(machine->subpictureCount(), 1);
    EXPECT_EQ(machine->audioStream(), 0) << "English, the player's language";
    EXPECT_EQ(machine->audioSubstream(), 0x80);
    ASSERT_TRUE(machine->selectAudio(1));
    EXPECT_EQ(machine->audioSubstream(), 0x81);
    // Audio stream numbers run from 0 to count - 1, so 2 is refused.
    EXPECT_FALSE(machine->selectAudio(2));
    EXPECT_FALSE(machine->subpictureShown()) << "subtitles start hidden";
    EXPECT_EQ(machine->subpictureSubstream(), 0x20) << "and their stream is delivered all the same";
    machine->setSubpictureShown(true);
    EXPECT_EQ(machine->subpictureSubstream(), 0x20);
    // Only subpicture stream 0 exists, and with a single angle, angle 2 is refused as well.
    EXPECT_FALSE(machine->selectSubpicture(1));
    EXPECT_EQ(machine->angleCount(), 1);
    EXPECT_FALSE(machine->selectAngle(2));
}

// The snapshot carries the place, the audio choice, the general registers and the read position.
// encodeState gives exactly kSavedStateBytes, and a new machine restored from the decoded bytes
// plans from sector 700.
TEST_F(Machine, SnapshotRestoresThePlaceThroughTheSavedState) {
    machine->startFirstPlay();
    ASSERT_TRUE(machine->playTitle(1, 3));
    ASSERT_TRUE(machine->selectAudio(1));
    machine->regs.writeGprm(7, 1234);
    machine->setReadPosition(700, 90000);
    // discId ties the state to this disc. SetState in the control code refuses a state whose id
    // differs from the loaded disc's.
    SavedState saved{disc.discId, machine->currentTitle(), machine->currentChapter(), machine->titleTicks(),
                     machine->snapshot()};
    std::vector<uint8_t> bytes = encodeState(saved);
    ASSERT_EQ(bytes.size(), kSavedStateBytes);

    SavedState loaded;
    ASSERT_TRUE(decodeState(bytes.data(), bytes.size(), loaded));
    EXPECT_EQ(loaded.discId, disc.discId);
    EXPECT_EQ(loaded.title, 1);
    EXPECT_EQ(loaded.chapter, 3);
    // This machine has never run first play; restore alone puts it into the title.
    PlaybackMachine fresh(disc);
    ASSERT_TRUE(fresh.restore(loaded.snapshot));
    EXPECT_EQ(fresh.domain(), Domain::Title);
    EXPECT_EQ(fresh.currentTitle(), 1);
    EXPECT_EQ(fresh.currentChapter(), 3);
    EXPECT_EQ(fresh.audioSubstream(), 0x81);
    EXPECT_EQ(fresh.regs.readGprm(7), 1234);
    CellPlan plan;
    ASSERT_TRUE(fresh.plan(plan));
    EXPECT_EQ(plan.startSector, 700u);

    // Damaged or foreign bytes are refused.
    EXPECT_FALSE(decodeState(bytes.data(), bytes.size() - 1, loaded));
    std::vector<uint8_t> bad = bytes;
    // Flipping one bit of byte 0 is enough for decodeState to refuse the bytes.
    bad[0] ^= 1;
    EXPECT_FALSE(decodeState(bad.data(), bad.size(), loaded));
    bad = bytes;
    bad[32] = 9;  // domain
    EXPECT_FALSE(decodeState(bad.data(), bad.size(), loaded));
    // A place this disc does not have.
    SavedState elsewhere = saved;
    // pgcn 99 names no chain on this disc. restore refuses it even though the snapshot came from
    // valid bytes.
    elsewhere.snapshot.place.pgcn = 99;
    EXPECT_FALSE(fresh.restore(elsewhere.snapshot));
}

// The manager menu's pre command links back to its own chain, so each entry runs the same pre
// command again. The machine must cut this off, stop, and queue Error with kErrorUnexpected
// instead of looping.
TEST_F(Machine, LinkLoopsAreCutWithAnError) {
    // A chain whose pre command links to itself forever.
    Disc looping = disc;
    auto& menu = looping.vmg.menus[0].pgcs[0].pgc;
    Command self{};
    uint8_t bytes[8] = {0x20, 0x04, 0, 0, 0, 0, 0, 1};  // LinkPGCN 1
    std::copy(bytes, bytes + 8, self.bytes);
    menu.preCommands = {self};
    // Built on the altered copy, so the fixture's machine and disc are unaffected.
    PlaybackMachine m(looping);
    m.startFirstPlay();
    EXPECT_EQ(m.domain(), Domain::Stop);
    bool error = false;
    for (const auto& e : m.events) error |= e.kind == MachineEvent::Error && e.value == kErrorUnexpected;
    EXPECT_TRUE(error);
}

// With no first-play chain, startFirstPlay queues NoFirstPlay as its first event and stays
// stopped. The application can still start a title directly.
TEST_F(Machine, NoFirstPlayChain) {
    Disc none = disc;
    none.vmg.hasFirstPlay = false;
    PlaybackMachine m(none);
    m.startFirstPlay();
    ASSERT_FALSE(m.events.empty());
    EXPECT_EQ(m.events.front().kind, MachineEvent::NoFirstPlay);
    EXPECT_EQ(m.domain(), Domain::Stop);
    EXPECT_TRUE(m.playTitle(1));
}

// Putting the command at the front makes it the first one first play runs. askParentalLevel is not
// set, so the level is taken at once: it is both reported as an event and written to the register.
TEST_F(Machine, TemporaryParentalLevelIsReported) {
    Disc strict = disc;
    Command setLevel{};
    const uint8_t bytes[8] = {0x00, 0x03, 0, 0, 0, 0, 0x04, 0x00};  // SetTmpPML 4
    std::copy(bytes, bytes + 8, setLevel.bytes);
    auto& fp = strict.vmg.firstPlay.preCommands;
    fp.insert(fp.begin(), setLevel);
    PlaybackMachine m(strict);
    m.startFirstPlay();
    bool reported = false;
    for (const auto& e : m.events) reported |= e.kind == MachineEvent::ParentalLevelChange && e.value == 4;
    EXPECT_TRUE(reported);
    EXPECT_EQ(m.regs.sprm[kSprmParentalLevel], 4);
}

namespace {
// Builds an 8-byte command from the bytes given. Any bytes not given stay zero because of the
// value initialisation.
Command commandOf(std::initializer_list<uint8_t> bytes) {
    Command c{};
    std::copy(bytes.begin(), bytes.end(), c.bytes);
    return c;
}
}  // namespace

// With the application asking to be told, a temporary parental level
// change stops the chain's commands until the answer, and play holds: an
// accepted change sets the level and goes on at the command's line, a
// refused one at the next line. Title 1's pre commands: SetTmpPML 4 goto
// line 3; g1 = 1; g2 = 2. Its post commands first: SetTmpPML 4 (break), then
// the disc's call of the manager's menu.
TEST_F(Machine, ATemporaryParentalLevelWaitsForTheAnswer) {
    Disc asking = disc;
    Pgc& title = asking.titleSets[0].pgcs[0].pgc;
    title.preCommands = {commandOf({0x00, 0x03, 0, 0, 0, 0, 0x04, 0x03}), commandOf({0x71, 0, 0, 1, 0, 1, 0, 0}),
                         commandOf({0x71, 0, 0, 2, 0, 2, 0, 0})};
    title.postCommands.insert(title.postCommands.begin(), commandOf({0x00, 0x03, 0, 0, 0, 0, 0x04, 0x00}));
    // Accepted: the level becomes 4 and play goes on at the SetTmpPML line itself, whose goto
    // skips g1 = 1, so g1 stays 0. Refused: the level stays unset and play goes on at the next
    // line, so g1 = 1. g2 = 2 either way. At the chain's end, accepted resumes at the break, which
    // ends play with a stop; refused resumes at the menu call.
    struct Case {
        const char* what;
        bool accept;
        uint16_t level;
        uint16_t g1;
        Domain afterTheEnd;
    } cases[] = {
        {"accepted", true, 4, 0, Domain::Stop},
        {"refused", false, kNoParentalLevel, 1, Domain::ManagerMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own machine, so the first case's answer cannot carry into the second.
        PlaybackMachine m(asking);
        m.askParentalLevel = true;
        ASSERT_TRUE(m.playTitle(1));
        std::vector<MachineEvent> events(m.events.begin(), m.events.end());
        m.events.clear();
        EXPECT_TRUE(has(events, MachineEvent::ParentalLevelChange, 4)) << "the level asked for";
        EXPECT_TRUE(m.parentalLevelAsked());
        EXPECT_EQ(m.regs.sprm[kSprmParentalLevel], kNoParentalLevel) << "not taken before the answer";
        // The cell stays 0 until the answer: no cell of the chain starts while the question is
        // open.
        EXPECT_EQ(m.place().cell, 0) << "the chain's first cell waits";
        EXPECT_EQ(m.regs.gprm[2], 0) << "the commands after it wait";

        ASSERT_TRUE(m.answerParentalLevel(c.accept));
        EXPECT_FALSE(m.parentalLevelAsked());
        EXPECT_FALSE(m.answerParentalLevel(c.accept)) << "answered once";
        EXPECT_EQ(m.regs.sprm[kSprmParentalLevel], c.level);
        EXPECT_EQ(m.regs.gprm[1], c.g1);
        EXPECT_EQ(m.regs.gprm[2], 2);
        EXPECT_EQ(m.domain(), Domain::Title);
        EXPECT_EQ(m.place().cell, 1) << "play starts after the answer";

        // The chain's end: its post commands ask again, and what follows the
        // chain waits.
        for (int i = 0; i < 20 && !m.parentalLevelAsked() && m.domain() == Domain::Title; ++i) m.cellDone();
        ASSERT_TRUE(m.parentalLevelAsked());
        EXPECT_EQ(m.domain(), Domain::Title);
        ASSERT_TRUE(m.answerParentalLevel(c.accept));
        EXPECT_EQ(m.domain(), c.afterTheEnd);
    }
}

// Starting another title while a question is open drops the question. The late answer is refused
// and the level is never written.
TEST_F(Machine, AParentalQuestionLapsesWhenTheApplicationMovesPlay) {
    Disc asking = disc;
    asking.titleSets[0].pgcs[0].pgc.preCommands = {commandOf({0x00, 0x03, 0, 0, 0, 0, 0x04, 0x00})};
    PlaybackMachine m(asking);
    m.askParentalLevel = true;
    ASSERT_TRUE(m.playTitle(1));
    ASSERT_TRUE(m.parentalLevelAsked());
    ASSERT_TRUE(m.playTitle(2));
    EXPECT_FALSE(m.parentalLevelAsked());
    EXPECT_FALSE(m.answerParentalLevel(true));
    EXPECT_EQ(m.regs.sprm[kSprmParentalLevel], kNoParentalLevel);
    EXPECT_EQ(m.currentTitle(), 2);
}

// Play that enters another chain leaves its course whatever the chain's pre
// commands do. When they link to a chain the disc lacks, play stays at the
// new chain's start: the reader must not go on with the cell it was
// reading, and a question of the chain before must not be answered in this
// one. Title 1's pre commands ask for level 4; title 2's link nowhere.
TEST_F(Machine, AChainWhosePreCommandsLinkNowhereIsEnteredAsAnyOther) {
    Disc hostile = disc;
    // Title 2 must be the title set's second chain, which the place check below reads as pgcn 2.
    ASSERT_GE(hostile.titleSets[0].pgcs.size(), 2u);
    hostile.titleSets[0].pgcs[0].pgc.preCommands = {commandOf({0x00, 0x03, 0, 0, 0, 0, 0x04, 0x00})};
    hostile.titleSets[0].pgcs[1].pgc.preCommands = {commandOf({0x20, 0x04, 0, 0, 0, 0, 0, 99})};  // LinkPGCN 99
    // A button whose command enters title 2.
    auto press = [](PlaybackMachine& m, Command c) {
        Highlight h;
        h.status = 1;
        h.buttonCount = 1;
        h.buttons[0].command = c;
        m.setHighlight(h);
        return m.activateButton();
    };
    struct Case {
        const char* how;
        std::function<bool(PlaybackMachine&)> enter;
    } cases[] = {
        {"the application's title play", [](PlaybackMachine& m) { return m.playTitle(2); }},
        {"the disc's title jump",
         [&](PlaybackMachine& m) {
             return press(m, commandOf({0x30, 0x02, 0, 0, 0, 2, 0, 0}));
         }},
        {"the disc's title set title jump",
         [&](PlaybackMachine& m) {
             return press(m, commandOf({0x30, 0x03, 0, 0, 0, 2, 0, 0}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        PlaybackMachine m(hostile);
        m.askParentalLevel = true;
        ASSERT_TRUE(m.playTitle(1));
        ASSERT_TRUE(m.parentalLevelAsked());
        // generation is compared before and after the entry; a changed value tells the reader to
        // drop the cell it was reading.
        const uint32_t before = m.generation();
        ASSERT_TRUE(c.enter(m));
        // Play sits at chain 2 even though that chain's pre command failed to link.
        EXPECT_EQ(m.place().pgcn, 2);
        EXPECT_NE(m.generation(), before) << "the reader is told to leave its cell";
        EXPECT_FALSE(m.parentalLevelAsked());
        EXPECT_FALSE(m.answerParentalLevel(true));
        EXPECT_EQ(m.regs.sprm[kSprmParentalLevel], kNoParentalLevel);
    }
}
