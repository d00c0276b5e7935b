// The disc's rules over the player: prohibited user operations, parental
// blocking, the navigation timer and buttons that activate themselves, on
// the corpus disc with its information changed in memory.
#include "disc_fixture.h"
#include "platform/dvd_navigator/core/parental.h"
#include "platform/dvd_navigator/core/playback_machine.h"
#include "platform/dvd_navigator/core/user_operations.h"

using namespace dvdnav;
using namespace dvdnav::testing;

namespace {

// Each test starts from a freshly opened disc and changes only copies of it, so edits never leak
// between tests.
class Rules : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(disc.open(basicFolder()), DiscError::None); }
    // The highlight of the menu's first navigation pack.
    static Highlight menuHighlight(const Disc& d, PlaybackMachine& m) {
        // Plans the current cell, opens the plan's menu VOBs and parses the pack at its start
        // sector. A failed step is recorded as a test failure, but nav is still returned.
        CellPlan plan;
        EXPECT_TRUE(m.plan(plan));
        VobSet vobs;
        EXPECT_TRUE(vobs.open(d.folder, plan.titleSet, plan.menuVob));
        uint8_t pack[kPackBytes];
        NavPack nav;
        EXPECT_TRUE(vobs.read(plan.startSector, pack) && parseNavPack(pack, nav));
        return nav.highlight;
    }
    // Matches kind and value exactly; tests clear the event list first where earlier events could
    // match.
    static bool has(const PlaybackMachine& m, MachineEvent::Kind kind, int value) {
        for (const auto& e : m.events)
            if (e.kind == kind && e.value == value) return true;
        return false;
    }
    // Title 1 (title set 1) carries parental id bit 0, which the disc's one
    // country allows from minLevel up.
    static Disc rated(const Disc& d, int minLevel) {
        Disc r = d;
        r.vmg.titles[0].parentalMask = 0x0001;
        ParentalCountry us;
        us.country = 'U' << 8 | 'S';
        us.masks.assign(8, std::vector<uint16_t>(2));
        // Only entry [1] of each level row carries the bit, from minLevel to 8. With minLevel 6,
        // levels 6, 7 and 8 allow the title, which titleLevels reports as bits 6 to 8: 0x1C0.
        for (int level = minLevel; level <= 8; ++level) us.masks[level - 1][1] = 0x0001;
        r.vmg.parental = {us};
        return r;
    }

    Disc disc;
};

}  // namespace

TEST_F(Rules, TitlesAboveThePlayersLevelAreNotPlayed) {
    Disc d = rated(disc, 6);
    EXPECT_EQ(titleLevels(d.vmg, 1, 'U' << 8 | 'S'), 0x1C0u) << "levels 6 to 8";
    EXPECT_EQ(titleLevels(d.vmg, 2, 'U' << 8 | 'S'), 0x1FEu) << "no parental id: every level";
    EXPECT_EQ(titleLevels(d.vmg, 1, 'D' << 8 | 'E'), 0x1C0u) << "an unlisted country takes the first table";
    EXPECT_EQ(titleLevels(d.vmg, 3, 'U' << 8 | 'S'), 0u);
    struct Case {
        uint16_t level;
        bool plays;
    } cases[] = {{kNoParentalLevel, true}, {8, true}, {6, true}, {5, false}, {1, false}};
    for (const auto& c : cases) {
        PlaybackMachine m(d);
        m.regs.sprm[kSprmParentalLevel] = c.level;
        m.startFirstPlay();
        // Events are cleared after first play, so has() sees only what playTitle produced.
        m.events.clear();
        bool ok = m.playTitle(1);
        // takeParentalRefusal reports and clears in one call, so the second read is false.
        EXPECT_EQ(m.takeParentalRefusal(), !c.plays) << "level " << c.level;
        EXPECT_FALSE(m.takeParentalRefusal()) << "reported once";
        if (c.plays) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(m.currentTitle(), 1);
        } else {
            EXPECT_EQ(m.domain(), Domain::Stop) << "level " << c.level;
            EXPECT_TRUE(has(m, MachineEvent::Error, kErrorLowParentalLevel));
            EXPECT_TRUE(m.playTitle(2)) << "an unrated title still plays";
        }
    }
    // The disc's own jump (the menu's first button) is blocked the same way.
    PlaybackMachine m(d);
    // Level 3 is below 6. The button still activates and returns true, but its jump into title 1
    // is refused.
    m.regs.sprm[kSprmParentalLevel] = 3;
    m.startFirstPlay();
    m.setHighlight(menuHighlight(d, m));
    ASSERT_TRUE(m.activateButton());
    EXPECT_EQ(m.domain(), Domain::Stop);
    EXPECT_TRUE(has(m, MachineEvent::Error, kErrorLowParentalLevel));
}

TEST_F(Rules, BookmarksKeepThePlayersLevelAndCannotOpenABlockedTitle) {
    Disc d = rated(disc, 6);
    PlaybackMachine open(d);
    open.startFirstPlay();
    ASSERT_TRUE(open.playTitle(1, 2));
    PlaybackMachine::Snapshot s = open.snapshot();
    // The snapshot comes from a machine that never set a level. A machine at level 4 refuses it,
    // since title 1 needs 6.
    PlaybackMachine strict(d);
    strict.regs.sprm[kSprmParentalLevel] = 4;
    EXPECT_FALSE(strict.restore(s));
    PlaybackMachine lenient(d);
    lenient.regs.sprm[kSprmParentalLevel] = 7;
    // With the bookmark's level cleared, level 7 allows title 1. The player's own register must
    // survive the restore.
    s.registers.sprm[kSprmParentalLevel] = kNoParentalLevel;
    ASSERT_TRUE(lenient.restore(s));
    EXPECT_EQ(lenient.currentChapter(), 2);
    EXPECT_EQ(lenient.regs.sprm[kSprmParentalLevel], 7) << "the bookmark does not lift the player's level";
}

TEST_F(Rules, ProhibitedOperationsComeFromTheChainTheVobuAndTheTitle) {
    // Menu 3 maps to bit 11, and menu 1 maps to no operation at all.
    EXPECT_EQ(menuOperation(2), uint32_t(kUopMenuTitle));
    EXPECT_EQ(menuOperation(3), 1u << 11);
    EXPECT_EQ(menuOperation(7), uint32_t(kUopMenuChapter));
    EXPECT_EQ(menuOperation(1), 0u);
    Disc d = disc;
    d.titleSets[0].pgcs[0].pgc.prohibitedOps = kUopAudioStream | menuOperation(3);
    d.vmg.titles[0].playbackType |= 1;  // no time play in title 1
    PlaybackMachine m(d);
    m.startFirstPlay();
    EXPECT_TRUE(m.allows(kUopAudioStream)) << "the menu prohibits nothing";
    ASSERT_TRUE(m.playTitle(1));
    EXPECT_FALSE(m.allows(kUopAudioStream));
    EXPECT_FALSE(m.allows(menuOperation(3)));
    EXPECT_FALSE(m.allows(kUopTitleOrTimePlay));
    // allows on a mask is true only if no bit of it is prohibited.
    EXPECT_TRUE(m.allows(kUopSubpictureStream | kUopTitlePlay));
    m.setVobuOperations(kUopSubpictureStream);
    EXPECT_FALSE(m.allows(kUopSubpictureStream));
    // The mask is the chain's bits, plus the VOBU's, plus the low bit from the title's playback
    // type set above.
    EXPECT_EQ(m.prohibitedOperations(), uint32_t(kUopAudioStream | menuOperation(3) | kUopSubpictureStream | 1));
    ASSERT_TRUE(m.playTitle(2));
    // The mask is rebuilt from the new chain, and the earlier VOBU bits are dropped with it.
    EXPECT_EQ(m.prohibitedOperations(), 0u) << "another chain: the VOBU's mask went with the old one";
}

TEST_F(Rules, NavigationTimerLinksWhenItRunsOut) {
    PlaybackMachine m(disc);
    m.startFirstPlay();
    m.regs.sprm[kSprmNavTimer] = 5;
    m.regs.sprm[kSprmNavTimerPgc] = 2;
    m.advanceClock(4);
    // Four of five seconds pass, leaving 1. The fifth second then runs the timer out in a menu,
    // and nothing links.
    EXPECT_EQ(m.regs.sprm[kSprmNavTimer], 1);
    EXPECT_EQ(m.domain(), Domain::ManagerMenu) << "the timer links only in titles";
    m.advanceClock(1);
    EXPECT_EQ(m.domain(), Domain::ManagerMenu);

    ASSERT_TRUE(m.playTitle(1));
    m.regs.sprm[kSprmNavTimer] = 3;
    m.regs.sprm[kSprmNavTimerPgc] = 2;  // title 2's chain
    // The clock is captured before a 3-second timer is run with two steps of 2 seconds. The first
    // step leaves 1 second, and the second runs it out mid-step.
    uint64_t clock = m.regs.clockSeconds;
    m.advanceClock(2);
    EXPECT_EQ(m.currentTitle(), 1);
    m.events.clear();
    // A link changes the generation, and the test uses that to tell that the chain was replaced.
    uint32_t generation = m.generation();
    m.advanceClock(2);
    EXPECT_EQ(m.currentTitle(), 2);
    EXPECT_NE(m.generation(), generation);
    EXPECT_TRUE(has(m, MachineEvent::TitleChange, 2));
    EXPECT_EQ(m.regs.sprm[kSprmNavTimer], 0);
    EXPECT_EQ(m.regs.clockSeconds, clock + 4) << "counter registers count the same seconds";
}

TEST_F(Rules, ForcedAndAutomaticActivation) {
    struct Case {
        const char* name;
        uint8_t forced;
        int titleAfter;  // 0: stays in the menu
    } cases[] = {{"button 2", 2, 2}, {"the selected button", 63, 1}, {"none", 0, 0}, {"past the buttons", 9, 0}};
    for (const auto& c : cases) {
        PlaybackMachine m(disc);
        m.startFirstPlay();
        Highlight h = menuHighlight(disc, m);
        // The selection period ends 45000 ticks after it starts. One tick before its end nothing
        // happens; at its end presentationTime reports whether a link was taken.
        h.status = 1;
        h.selectEndPtm = h.startPtm + 45000;
        h.forcedActivate = c.forced;
        m.setHighlight(h);
        EXPECT_FALSE(m.presentationTime(h.startPtm + 44999)) << c.name;
        EXPECT_EQ(m.domain(), Domain::ManagerMenu) << c.name;
        EXPECT_EQ(m.presentationTime(h.startPtm + 45000), c.titleAfter != 0) << c.name;
        EXPECT_EQ(m.currentTitle(), c.titleAfter) << c.name;
    }
    // Once per highlight, and never for a selection period without end.
    PlaybackMachine once(disc);
    once.startFirstPlay();
    Highlight h = menuHighlight(disc, once);
    h.forcedActivate = 1;
    h.selectEndPtm = 0xFFFFFFFFu;
    once.setHighlight(h);
    EXPECT_FALSE(once.presentationTime(0xFFFFFFF0u));

    // A button with the auto-action flag activates as it is selected.
    PlaybackMachine autoAction(disc);
    autoAction.startFirstPlay();
    h = menuHighlight(disc, autoAction);
    // buttons is 0-based, so entry 1 is button 2, which links to title 2 as soon as it is
    // selected.
    h.buttons[1].autoAction = true;
    autoAction.setHighlight(h);
    ASSERT_TRUE(autoAction.selectButton(2));
    EXPECT_EQ(autoAction.currentTitle(), 2);
}
