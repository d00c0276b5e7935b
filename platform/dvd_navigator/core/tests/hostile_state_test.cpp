// Menu languages changed while a menu plays and bookmarks that do not fit the
// disc: the corpus disc with a second menu language whose chains have fewer
// cells, as discs with several menu languages have. Run in the sanitizer tree,
// a read past a chain's cells fails these tests.
#include "disc_fixture.h"
#include "platform/dvd_navigator/core/playback_machine.h"
#include "platform/dvd_navigator/core/saved_state.h"

using namespace dvdnav;
using namespace dvdnav::testing;

namespace {

constexpr uint16_t kEnglish = 'e' << 8 | 'n';
constexpr uint16_t kGerman = 'd' << 8 | 'e';

class HostileState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(disc.open(basicFolder()), DiscError::None);
        ASSERT_FALSE(disc.vmg.menus.empty());
        // English menus of three cells each, German ones of one.
        MenuLanguageUnit english = disc.vmg.menus.front(), german = english;
        english.language = kEnglish;
        for (auto& e : english.pgcs) resizeCells(e.pgc, 3);
        german.language = kGerman;
        for (auto& e : german.pgcs) resizeCells(e.pgc, 1);
        disc.vmg.menus = {english, german};
        machine = std::make_unique<PlaybackMachine>(disc);
    }
    static void resizeCells(Pgc& p, int cells) {
        ASSERT_FALSE(p.cells.empty());
        p.cells.resize(size_t(cells), p.cells.front());
        p.positions.resize(size_t(cells));
        p.cellCount = uint8_t(cells);
        p.programMap = {1};
        p.programCount = 1;
    }
    // The English title menu at its third cell.
    void toThirdMenuCell() {
        machine->regs.sprm[kSprmMenuLanguage] = kEnglish;
        ASSERT_TRUE(machine->showMenu(kMenuTitle));
        ASSERT_EQ(machine->domain(), Domain::ManagerMenu);
        while (machine->place().cell < 3 && machine->domain() == Domain::ManagerMenu) machine->cellDone();
        ASSERT_EQ(machine->place().cell, 3);
        ASSERT_EQ(machine->pgc()->cellCount, 3);
    }
    // What a caller can see of the machine, to show a refused restore
    // changed nothing.
    struct Seen {
        Place place;
        uint16_t sprm[kSprmCount];
        CellPlan plan;
        bool planned;
    };
    static Seen seen(const PlaybackMachine& m) {
        Seen s{m.place(), {}, {}, false};
        for (int i = 0; i < kSprmCount; ++i) s.sprm[i] = m.regs.sprm[i];
        s.planned = m.plan(s.plan);
        return s;
    }
    static void expectSame(const Seen& a, const Seen& b, const char* name) {
        EXPECT_EQ(a.place.domain, b.place.domain) << name;
        EXPECT_EQ(a.place.titleSet, b.place.titleSet) << name;
        EXPECT_EQ(a.place.pgcn, b.place.pgcn) << name;
        EXPECT_EQ(a.place.cell, b.place.cell) << name;
        for (int i = 0; i < kSprmCount; ++i) EXPECT_EQ(a.sprm[i], b.sprm[i]) << name << ": SPRM " << i;
        EXPECT_EQ(a.planned, b.planned) << name;
        EXPECT_EQ(a.plan.firstSector, b.plan.firstSector) << name;
    }
    // A snapshot through the stored form, as a bookmark file gives it back.
    PlaybackMachine::Snapshot stored(const PlaybackMachine::Snapshot& snap) const {
        SavedState saved{disc.discId, 0, 0, 0, snap};
        std::vector<uint8_t> bytes = encodeState(saved);
        SavedState back;
        EXPECT_TRUE(decodeState(bytes.data(), bytes.size(), back));
        return back.snapshot;
    }

    Disc disc;
    std::unique_ptr<PlaybackMachine> machine;
};

}  // namespace

TEST_F(HostileState, AMenuLanguageChosenWhileAMenuPlaysAppliesFromTheNextMenu) {
    toThirdMenuCell();
    const int pgcn = machine->place().pgcn;
    machine->regs.sprm[kSprmMenuLanguage] = kGerman;  // SelectDefaultMenuLanguage
    EXPECT_EQ(machine->pgc()->cellCount, 3) << "the playing chain stays the English one";
    CellPlan plan;
    EXPECT_TRUE(machine->plan(plan));
    machine->titleTicks();
    machine->cellDone();  // the last cell of the English chain
    if (machine->domain() == Domain::ManagerMenu && machine->place().pgcn == pgcn) {
        EXPECT_LE(machine->place().cell, machine->pgc()->cellCount);
    }
    // The next menu is the German one.
    ASSERT_TRUE(machine->showMenu(kMenuTitle));
    EXPECT_EQ(machine->pgc()->cellCount, 1);
}

TEST_F(HostileState, ABookmarkIsRestoredWithItsOwnMenuLanguageOrNotAtAll) {
    // Saved in the German menu: restored there, whatever the player's
    // language is now.
    machine->regs.sprm[kSprmMenuLanguage] = kGerman;
    ASSERT_TRUE(machine->showMenu(kMenuTitle));
    ASSERT_EQ(machine->pgc()->cellCount, 1);
    const PlaybackMachine::Snapshot german = stored(machine->snapshot());

    toThirdMenuCell();
    ASSERT_TRUE(machine->restore(german));
    EXPECT_EQ(machine->pgc()->cellCount, 1);
    EXPECT_EQ(machine->regs.sprm[kSprmMenuLanguage], kGerman);

    // A German bookmark at a cell only the English chain has: refused, and
    // the machine goes on where it was.
    toThirdMenuCell();
    PlaybackMachine::Snapshot hostile = german;
    hostile.place.cell = 3;
    const Seen before = seen(*machine);
    EXPECT_FALSE(machine->restore(stored(hostile)));
    expectSame(before, seen(*machine), "German bookmark at cell 3");
    machine->cellDone();
    machine->titleTicks();
}

TEST_F(HostileState, EveryRegisterAndPlaceOfABookmarkIsCheckedAgainstTheDisc) {
    machine->startFirstPlay();
    ASSERT_TRUE(machine->playTitle(1, 2));
    machine->setReadPosition(0, 0);
    const PlaybackMachine::Snapshot good = machine->snapshot();
    ASSERT_TRUE(good.place.domain == Domain::Title);
    const int titles = int(disc.vmg.titles.size());
    using Edit = void (*)(PlaybackMachine::Snapshot&, int titles);
    struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"title past the table", [](auto& s, int n) { s.registers.sprm[kSprmTitle] = uint16_t(n + 1); }},
        {"title 99", [](auto& s, int) { s.registers.sprm[kSprmTitle] = 99; }},
        {"title 0", [](auto& s, int) { s.registers.sprm[kSprmTitle] = 0; }},
        {"title of another VTS title", [](auto& s, int n) { s.registers.sprm[kSprmTitle] = uint16_t(n); }},
        {"VTS title 9", [](auto& s, int) { s.registers.sprm[kSprmVtsTitle] = 9; }},
        {"chapter 0", [](auto& s, int) { s.registers.sprm[kSprmChapter] = 0; }},
        {"chapter 99", [](auto& s, int) { s.registers.sprm[kSprmChapter] = 99; }},
        {"angle 0", [](auto& s, int) { s.registers.sprm[kSprmAngle] = 0; }},
        {"angle 2 of one", [](auto& s, int) { s.registers.sprm[kSprmAngle] = 2; }},
        {"cell 200", [](auto& s, int) { s.place.cell = 200; }},
        {"chain 99", [](auto& s, int) { s.place.pgcn = 99; }},
        {"title set 7", [](auto& s, int) { s.place.titleSet = 7; }},
        {"manager menu of a title set",
         [](auto& s, int) {
             s.place = {Domain::ManagerMenu, 1, 1, 1, 1};
         }},
        {"first play", [](auto& s, int) { s.place.domain = Domain::FirstPlay; }},
        {"resume in a menu",
         [](auto& s, int) {
             s.hasResume = true;
             s.resumePlace = {Domain::ManagerMenu, 0, 1, 1, 1};
         }},
        {"resume at cell 200",
         [](auto& s, int) {
             s.hasResume = true;
             s.resumePlace = s.place;
             s.resumePlace.cell = 200;
             for (int i = 0; i < 5; ++i) s.resumeSprm[i] = s.registers.sprm[4 + i];
         }},
        {"resume with title 99",
         [](auto& s, int) {
             s.hasResume = true;
             s.resumePlace = s.place;
             for (int i = 0; i < 5; ++i) s.resumeSprm[i] = s.registers.sprm[4 + i];
             s.resumeSprm[kSprmTitle - 4] = 99;
         }},
    };
    ASSERT_GE(titles, 2);
    ASSERT_NE(disc.vmg.titles[titles - 1].vtsTitle, disc.vmg.titles[0].vtsTitle);
    for (const auto& c : cases) {
        PlaybackMachine::Snapshot s = good;
        c.edit(s, titles);
        // A machine in a menu: a refused bookmark leaves it there.
        PlaybackMachine m(disc);
        m.startFirstPlay();
        const Seen before = seen(m);
        EXPECT_FALSE(m.restore(stored(s))) << c.name;
        expectSame(before, seen(m), c.name);
        // What a restored title would have read its tables with.
        EXPECT_GE(m.angleCount(), 1) << c.name;
        EXPECT_FALSE(m.selectAngle(2)) << c.name;
        m.cellDone();
    }
    PlaybackMachine fresh(disc);
    EXPECT_TRUE(fresh.restore(stored(good))) << "the bookmark as saved";
    EXPECT_EQ(fresh.currentChapter(), 2);
}
