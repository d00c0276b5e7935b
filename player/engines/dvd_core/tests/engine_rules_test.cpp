/*
 * Checks engine_rules table by table: every transport step, state and domain mapping, box text and
 * host action. Then it checks the arithmetic of points, volume, audio delay and first-version
 * seeks with worked values. Functions that take callbacks run against lambdas faking the navigator
 * and a clock that advances 10 ms per call, so timeouts end without real waiting.
 */
#include "../engine_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace dvdcore;

// Covers all twelve pairs of the three operations and four states; play from paused and from
// stopped make the same call.
TEST(DvdEngineRules, TransportFromEveryState) {
    struct Case {
        TransportOp op;
        int from;
        TransportCall call;
        int to;
    } cases[] = {
        {TransportOp::Play, DVD_STATE_STOPPED, TransportCall::RunThenPlayForwards, DVD_STATE_PLAYING},
        {TransportOp::Play, DVD_STATE_PLAYING, TransportCall::None, DVD_STATE_PLAYING},
        {TransportOp::Play, DVD_STATE_MENU, TransportCall::RunThenResume, DVD_STATE_PLAYING},
        {TransportOp::Play, DVD_STATE_PAUSED, TransportCall::RunThenPlayForwards, DVD_STATE_PLAYING},
        {TransportOp::Pause, DVD_STATE_STOPPED, TransportCall::None, DVD_STATE_STOPPED},
        {TransportOp::Pause, DVD_STATE_PLAYING, TransportCall::PauseGraph, DVD_STATE_PAUSED},
        {TransportOp::Pause, DVD_STATE_MENU, TransportCall::PauseGraph, DVD_STATE_PAUSED},
        {TransportOp::Pause, DVD_STATE_PAUSED, TransportCall::None, DVD_STATE_PAUSED},
        {TransportOp::Stop, DVD_STATE_STOPPED, TransportCall::None, DVD_STATE_STOPPED},
        {TransportOp::Stop, DVD_STATE_PLAYING, TransportCall::StopGraph, DVD_STATE_STOPPED},
        {TransportOp::Stop, DVD_STATE_MENU, TransportCall::StopGraph, DVD_STATE_STOPPED},
        {TransportOp::Stop, DVD_STATE_PAUSED, TransportCall::StopGraph, DVD_STATE_STOPPED},
    };
    for (const Case& c : cases) {
        const TransportStep s = transportStep(c.op, c.from);
        EXPECT_EQ(s.call, c.call) << int(c.op) << " from " << c.from;
        EXPECT_EQ(s.state, c.to) << int(c.op) << " from " << c.from;
    }
}

TEST(DvdEngineRules, ReportedStateAndSeek) {
    EXPECT_EQ(reportedState(DVD_STATE_STOPPED), 2);
    EXPECT_EQ(reportedState(DVD_STATE_PLAYING), 1);
    // The menu state reports as playing and still allows seeking; only stopped and paused refuse
    // it.
    EXPECT_EQ(reportedState(DVD_STATE_MENU), 1);
    EXPECT_EQ(reportedState(DVD_STATE_PAUSED), 3);
    EXPECT_FALSE(seekAllowed(DVD_STATE_STOPPED));
    EXPECT_FALSE(seekAllowed(DVD_STATE_PAUSED));
    EXPECT_TRUE(seekAllowed(DVD_STATE_PLAYING));
    EXPECT_TRUE(seekAllowed(DVD_STATE_MENU));
}

TEST(DvdEngineRules, DomainChanges) {
    for (int from : {DVD_STATE_STOPPED, DVD_STATE_PLAYING, DVD_STATE_MENU, DVD_STATE_PAUSED}) {
        EXPECT_EQ(stateAfterDomainChange(DOMAIN_FIRST_PLAY, from), from);
        EXPECT_EQ(stateAfterDomainChange(DOMAIN_VMG_MENU, from), DVD_STATE_MENU);
        EXPECT_EQ(stateAfterDomainChange(DOMAIN_VTS_MENU, from), DVD_STATE_MENU);
        EXPECT_EQ(stateAfterDomainChange(DOMAIN_TITLE, from), DVD_STATE_PLAYING);
        EXPECT_EQ(stateAfterDomainChange(DOMAIN_STOP, from), DVD_STATE_STOPPED);
        // 9 is none of the named domains, so the state is kept, as it is for first play.
        EXPECT_EQ(stateAfterDomainChange(9, from), from);
    }
}

TEST(DvdEngineRules, BoxesForErrorAndWarningCodes) {
    const std::map<long, BoxText> errors = {
        {1, BoxText::ErrorUnexpected},           {2, BoxText::ErrorCopyProtection},
        {3, BoxText::ErrorInvalidDvd10Disc},     {4, BoxText::ErrorInvalidDiscRegion},
        {5, BoxText::ErrorLowParentalLevel},     {6, BoxText::ErrorAnalogProtection},
        {7, BoxText::ErrorSystemDecoderRegions}, {8, BoxText::ErrorDiscDecoderRegions},
    };
    const std::map<long, BoxText> warnings = {
        {4, BoxText::WarningOpen}, {5, BoxText::WarningSeek}, {6, BoxText::WarningRead}};
    // The range runs past both tables, so 0, negative codes and codes from 9 up must give None, as
    // must warning codes 1 to 3.
    for (long code = -1; code <= 12; ++code) {
        auto e = errors.find(code);
        EXPECT_EQ(errorBoxText(code), e == errors.end() ? BoxText::None : e->second) << code;
        auto w = warnings.find(code);
        EXPECT_EQ(warningBoxText(code), w == warnings.end() ? BoxText::None : w->second) << code;
    }
}

TEST(DvdEngineRules, MenuKeysOnlyInTheMenuStateAndNotifyInEvery) {
    // Key down and button down are there to show that only releases act; 0x20 is a key up with no
    // action.
    constexpr unsigned keyUp = 0x0101, keyDown = 0x0100, mouseMove = 0x0200, buttonUp = 0x0202, buttonDown = 0x0201;
    struct Case {
        unsigned message;
        uintptr_t wParam;
        HostAction inMenu;
    } cases[] = {
        {keyUp, 0x0D, HostAction::ActivateButton},
        {keyUp, 0x25, HostAction::SelectLeft},
        {keyUp, 0x26, HostAction::SelectUpper},
        {keyUp, 0x27, HostAction::SelectRight},
        {keyUp, 0x28, HostAction::SelectLower},
        {keyUp, 0x20, HostAction::None},
        {keyDown, 0x0D, HostAction::None},
        {mouseMove, 0, HostAction::SelectAtPosition},
        {buttonUp, 0, HostAction::ActivateAtPosition},
        {buttonDown, 0, HostAction::None},
    };
    for (int state : {DVD_STATE_STOPPED, DVD_STATE_PLAYING, DVD_STATE_MENU, DVD_STATE_PAUSED}) {
        for (const Case& c : cases)
            EXPECT_EQ(hostAction(c.message, c.wParam, state), state == DVD_STATE_MENU ? c.inMenu : HostAction::None)
                << c.message << " " << c.wParam << " in " << state;
        // 1038 is MESSAGE_DVD_GRAPH_NOTIFY, which is processed even outside the menu.
        EXPECT_EQ(hostAction(1038, 0, state), HostAction::ProcessEvents);
    }
}

TEST(DvdEngineRules, MousePointIsSignedSixteenBitHalves) {
    int32_t x = 0, y = 0;
    // The low half 0x0064 is 100 and the high half 0x01C8 is 456.
    pointFromLParam(intptr_t(0x01C80064), &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 456);
    // The halves 0xFFFF and 0xFFFE come out as -1 and -2.
    pointFromLParam(intptr_t(uint32_t(0xFFFEFFFF)), &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -2);
}

TEST(DvdEngineRules, VolumeSpreadsOverTheWholeRange) {
    EXPECT_EQ(basicVolumeFor(0), -10000);
    // One step of 40 up from -10000; 1000 and unsigned(-1) both clamp to 250. For -9999, the sum
    // with 10000 is 1, and 1 / 40 truncates to 0.
    EXPECT_EQ(basicVolumeFor(1), -9960);
    EXPECT_EQ(basicVolumeFor(250), 0);
    EXPECT_EQ(basicVolumeFor(1000), 0);
    EXPECT_EQ(basicVolumeFor(unsigned(-1)), 0);
    EXPECT_EQ(volumeFromBasic(-9960), 1);
    EXPECT_EQ(volumeFromBasic(0), 250);
    EXPECT_EQ(volumeFromBasic(-10000), 0);
    EXPECT_EQ(volumeFromBasic(-9999), 0);
}

TEST(DvdEngineRules, AudioDelayInSixtyFourBits) {
    EXPECT_EQ(audioOffsetFor(250), 2500000);
    EXPECT_EQ(audioOffsetFor(-40), -400000);
    // Past 214 s a 32-bit product would wrap.
    EXPECT_EQ(audioOffsetFor(300000), int64_t(3000000000));
    EXPECT_EQ(audioOffsetFor(-300000), -int64_t(3000000000));
    EXPECT_EQ(audioDelayFromOffset(2500000), 250);
    // -409999 / 10000 is -40.9999, cut to -40 rather than rounded down to -41.
    EXPECT_EQ(audioDelayFromOffset(-409999), -40);  // toward zero
    EXPECT_EQ(audioDelayFromOffset(int64_t(3000000000)), 300000);
}

namespace {
// A BCD time code of h:m:s and frames at 25 (pal) or 30 frames a second.
uint32_t bcd(uint32_t h, uint32_t m, uint32_t s, uint32_t f, bool pal = true) {
    return (h % 10) | (h / 10) << 4 | (m % 10) << 8 | (m / 10) << 12 | (s % 10) << 16 | (s / 10) << 20 |
           (f % 10) << 24 | (f / 10 & 3) << 28 | uint32_t(pal ? 1 : 3) << 30;
}
}  // namespace

// At 25 a second, target 4 is frame 100: 3 s 24 frames (99) and 4 s 1 frame (101) are within one,
// while 98 and 102 are not. At 30, 1:39:29 is 99 × 30 + 29 = 2999 against 3000.
TEST(DvdEngineRules, FirstVersionSeekArrivesWithinAFrame) {
    struct Case {
        const char* name;
        uint32_t code;
        uint32_t target;
        bool arrived;
    } cases[] = {
        {"exactly there", bcd(0, 0, 4, 0), 4, true},
        {"a frame before", bcd(0, 0, 3, 24), 4, true},
        {"a frame after", bcd(0, 0, 4, 1), 4, true},
        {"two frames before", bcd(0, 0, 3, 23), 4, false},
        {"two frames after", bcd(0, 0, 4, 2), 4, false},
        {"the same second, half way through", bcd(0, 0, 4, 12), 4, false},
        {"a second off", bcd(0, 0, 5, 0), 4, false},
        {"far before (once within the old 200 s)", bcd(0, 0, 0, 0), 199, false},
        {"an hour on", bcd(1, 23, 45, 0), 5025, true},
        {"30 frames a second, a frame before", bcd(0, 1, 39, 29, false), 100, true},
        {"30 frames a second, two frames before", bcd(0, 1, 39, 28, false), 100, false},
    };
    for (const Case& c : cases) EXPECT_EQ(seekArrived(c.code, c.target), c.arrived) << c.name;
}

TEST(DvdEngineRules, FirstVersionSeekWaitsForANavigatorThatTakesTimeToArrive) {
    // The navigator goes on reporting where it was for a while, then plays
    // from the start of the cell holding the target (3.76 s for 4 s) on.
    struct Case {
        const char* name;
        int stalePolls;    // polls that still report the old place
        uint32_t oldCode;  // that old place
        uint32_t target;
        bool arrives;             // within the bound
        uint32_t arrivedAtFrame;  // frames into the title when the wait ended
    } cases[] = {
        {"arrives after ten polls", 10, bcd(0, 0, 1, 5), 4, true, 99},
        {"old place one second off", 40, bcd(0, 0, 3, 0), 4, true, 99},
        {"never leaves the old place", 1 << 30, bcd(0, 0, 1, 5), 4, false, 0},
    };
    // nowMs adds 10 ms per call, and waitForSeek calls it once to start and once after each read.
    // So about 500 reads fit in the bound, and a read that never arrives ends with the clock past
    // 5000.
    for (const Case& c : cases) {
        int polls = 0;
        uint32_t clock = 0, lastFrame = 0;
        const bool arrived = waitForSeek(
            c.target,
            [&](uint32_t& code) {
                if (polls++ < c.stalePolls) {
                    code = c.oldCode;
                    return true;
                }
                // The first fresh poll reports frame 94 and each later one a frame more, so the
                // wait ends at frame 99, one frame before the target's 100, as both arriving cases
                // expect.
                lastFrame = 94 + uint32_t(polls - c.stalePolls - 1);  // 3.76 s on, a frame a poll
                code = bcd(0, 0, lastFrame / 25, lastFrame % 25);
                return true;
            },
            [&] { return clock += 10; }, 5000);
        EXPECT_EQ(arrived, c.arrives) << c.name;
        if (c.arrives)
            EXPECT_EQ(lastFrame, c.arrivedAtFrame) << c.name;
        else
            EXPECT_GT(clock, 5000u) << c.name;
    }
    // Nothing to read at first (the location call fails): the wait goes on.
    int polls = 0;
    uint32_t clock = 0;
    EXPECT_TRUE(waitForSeek(
        2,
        [&](uint32_t& code) {
            code = bcd(0, 0, 2, 0);
            // The code is already the target, but reads 1 to 3 report nothing, so only the fourth
            // is judged and the wait ends there.
            return ++polls > 3;
        },
        [&] { return clock += 10; }, 5000));
    EXPECT_EQ(polls, 4);
}

// Feeds transportStep's result into stateAfterPlay as the engine does; first play from stopped is
// not a menu domain and so stays PLAYING.
TEST(DvdEngineRules, PlayFollowsTheNavigatorsDomain) {
    struct Case {
        const char* name;
        int from;
        int domain;  // the navigator's after the play call
        int to;
    } cases[] = {
        {"paused in the manager menu", DVD_STATE_PAUSED, DOMAIN_VMG_MENU, DVD_STATE_MENU},
        {"paused in a title set menu", DVD_STATE_PAUSED, DOMAIN_VTS_MENU, DVD_STATE_MENU},
        {"paused in a title", DVD_STATE_PAUSED, DOMAIN_TITLE, DVD_STATE_PLAYING},
        {"menu, resumed into the title", DVD_STATE_MENU, DOMAIN_TITLE, DVD_STATE_PLAYING},
        {"menu, nothing to resume", DVD_STATE_MENU, DOMAIN_VMG_MENU, DVD_STATE_MENU},
        {"stopped, first play", DVD_STATE_STOPPED, DOMAIN_FIRST_PLAY, DVD_STATE_PLAYING},
        {"stopped, straight into the menu", DVD_STATE_STOPPED, DOMAIN_VMG_MENU, DVD_STATE_MENU},
        {"playing", DVD_STATE_PLAYING, DOMAIN_TITLE, DVD_STATE_PLAYING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stateAfterPlay(transportStep(TransportOp::Play, c.from).state, c.domain), c.to) << c.name;
}

// {3,7,7,2} picks 2, the first 7; {0} and {} give 0. {2,5,-1,4} gives 2 since the failed read
// leaves 5 in count, and in {-1,-1} count never rises from 0.
TEST(DvdEngineRules, MainTitleIsTheFirstWithMostChapters) {
    struct Case {
        std::vector<int> chapters;  // -1: the count cannot be read
        uint32_t main;
    } cases[] = {
        {{3, 7, 7, 2}, 2}, {{0}, 0},           {{}, 0},
        {{1}, 1},          {{2, 5, -1, 4}, 2},  // a failed read repeats 5: not strictly more
        {{5, -1}, 1},      {{-1, -1}, 0},      {{1, 2, 3, 9}, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> asked;
        const uint32_t main = chooseMainTitle(uint32_t(c.chapters.size()), [&](uint32_t t, uint32_t& count) {
            asked.push_back(t);
            // Returning false without writing count leaves the previous title's count in place,
            // which is what chooseMainTitle's rule rests on.
            if (c.chapters[t - 1] < 0) return false;
            count = uint32_t(c.chapters[t - 1]);
            return true;
        });
        EXPECT_EQ(main, c.main) << "case with " << c.chapters.size() << " titles";
        // Every title is asked, including those after a failed read.
        EXPECT_EQ(asked.size(), c.chapters.size());
    }
}

TEST(DvdEngineRules, ABookmarkMayNameOnlyTheRunningNavigatorsStateClass) {
    // The stand-in's class and one the platform's navigator might use.
    const ClassId standIn = {0xa4c1e2f0, 0x6b1d, 0x4e55, {0x9c, 0x3a, 0x7d, 0x2e, 0x01, 0xb5, 0xf3, 0xa8}};
    const ClassId platform = {0x1e3b5a70, 0x2c4d, 0x4f61, {0x83, 0x95, 0xa7, 0xb9, 0xcb, 0xdd, 0xef, 0x01}};
    const ClassId graph = {0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    struct Case {
        const char* name;
        ClassId file, running;
        bool accepted;
    } cases[] = {
        {"the stand-in's own", standIn, standIn, true},
        {"the platform navigator's own", platform, platform, true},
        {"a stand-in bookmark on the platform's navigator", standIn, platform, false},
        {"a platform bookmark on the stand-in", platform, standIn, false},
        {"a foreign class", graph, platform, false},
    };
    // Identical ids are accepted whichever class they are; a mismatch is refused in either
    // direction.
    for (const Case& c : cases) EXPECT_EQ(bookmarkClassAccepted(c.file, c.running), c.accepted) << c.name;
    // Eleven fields, data1, data2, data3 and the eight data4 bytes, are each flipped in one bit,
    // so every field is shown to take part in the comparison.
    for (int field = 0; field < 11; ++field) {
        ClassId changed = platform;
        if (field == 0)
            changed.data1 ^= 1;
        else if (field == 1)
            changed.data2 ^= 1;
        else if (field == 2)
            changed.data3 ^= 1;
        else
            changed.data4[field - 3] ^= 0x80;
        EXPECT_FALSE(bookmarkClassAccepted(changed, platform)) << field;
    }
}

TEST(DvdEngineRules, MainTitleWaitsBetweenLooksAndNotForARootMenuTheDiscLacks) {
    // A navigator whose commands take effect after a number of looks.
    struct Case {
        const char* name;
        int startDomain;
        uint32_t startTitle;
        bool hasRootMenu;
        int looksUntilMenu;   // after ShowMenu(Root)
        int looksUntilTitle;  // after PlayTitle
        bool closedOnWait;    // the disc is closed from a message
        bool reaches;         // the main title plays at the end
        int maxWaits;         // the waits the window's messages get, at most
    } cases[] = {
        {"title set without a root menu", DOMAIN_TITLE, 2, false, 0, 0, false, true, 1},
        {"title set without a root menu, slow jump", DOMAIN_TITLE, 2, false, 0, 20, false, true, 21},
        {"through the root menu", DOMAIN_TITLE, 2, true, 5, 3, false, true, 10},
        {"already in the menu", DOMAIN_VMG_MENU, 0, true, 0, 3, false, true, 4},
        {"closed from a message", DOMAIN_TITLE, 2, true, 50, 3, true, false, 1},
    };
    // Through the root menu, the menu arrives on the sixth wait and the title on the fourth after
    // the jump, ten waits in all. A disc closed from a message stops at the first wait without any
    // jump.
    for (const Case& c : cases) {
        // menuIn and titleIn count down on each wait and switch the domain when they pass 0, with
        // -1 meaning no command pending. Only waits advance the clock.
        int domain = c.startDomain, menuIn = -1, titleIn = -1, waits = 0, plays = 0;
        uint32_t title = c.startTitle, clock = 0;
        MainTitleNavigator n;
        n.domain = [&] { return domain; };
        n.showRootMenu = [&] {
            if (!c.hasRootMenu) return false;
            // The countdown is set only on the first ask, since the engine asks again on every
            // look it spends in a title.
            if (menuIn < 0) menuIn = c.looksUntilMenu;
            return true;
        };
        n.playMainTitle = [&] {
            ++plays;
            // Likewise, a repeated jump keeps the countdown running rather than restarting it.
            if (titleIn < 0) titleIn = c.looksUntilTitle;
        };
        n.currentTitle = [&] { return title; };
        n.nowMs = [&] { return clock; };
        n.wait = [&] {
            ++waits;
            clock += 10;
            if (menuIn >= 0 && menuIn-- == 0) domain = DOMAIN_VMG_MENU;
            if (titleIn >= 0 && titleIn-- == 0) {
                domain = DOMAIN_TITLE;
                title = 1;
            }
            return !c.closedOnWait;
        };
        // A jump that takes no looks lands at once.
        auto land = n.playMainTitle;
        n.playMainTitle = [&] {
            land();
            // In the slow jump the countdown reaches 0 through the waits, and the next repeated
            // jump lands it here.
            if (titleIn == 0) {
                domain = DOMAIN_TITLE;
                title = 1;
                titleIn = -1;
            }
        };
        playMainTitleSteps(1, n);
        EXPECT_EQ(domain == DOMAIN_TITLE && title == 1, c.reaches) << c.name;
        EXPECT_LE(waits, c.maxWaits) << c.name;
        // Each wait adds 10 ms, so this bound holds the engine's two 5000 ms waits together.
        EXPECT_LE(clock, 10000u) << c.name;
        if (c.reaches) EXPECT_GE(plays, 1) << c.name;
    }
}
