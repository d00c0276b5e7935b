#include "../engine_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace dvdcore;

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
        EXPECT_EQ(stateAfterDomainChange(9, from), from);
    }
}

TEST(DvdEngineRules, BoxesForErrorAndWarningCodes) {
    const std::map<long, BoxText> errors = {
        {1, BoxText::ErrorUnexpected},           {3, BoxText::ErrorInvalidDvd10Disc},
        {4, BoxText::ErrorInvalidDiscRegion},    {5, BoxText::ErrorLowParentalLevel},
        {7, BoxText::ErrorSystemDecoderRegions}, {8, BoxText::ErrorDiscDecoderRegions},
    };
    const std::map<long, BoxText> warnings = {
        {4, BoxText::WarningOpen}, {5, BoxText::WarningSeek}, {6, BoxText::WarningRead}};
    for (long code = -1; code <= 12; ++code) {
        auto e = errors.find(code);
        EXPECT_EQ(errorBoxText(code), e == errors.end() ? BoxText::None : e->second) << code;
        auto w = warnings.find(code);
        EXPECT_EQ(warningBoxText(code), w == warnings.end() ? BoxText::None : w->second) << code;
    }
}

TEST(DvdEngineRules, MenuKeysOnlyInTheMenuStateAndNotifyInEvery) {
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
        EXPECT_EQ(hostAction(1038, 0, state), HostAction::ProcessEvents);
    }
}

TEST(DvdEngineRules, MousePointIsSignedSixteenBitHalves) {
    int32_t x = 0, y = 0;
    pointFromLParam(intptr_t(0x01C80064), &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 456);
    pointFromLParam(intptr_t(uint32_t(0xFFFEFFFF)), &x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -2);
}

TEST(DvdEngineRules, VolumeSpreadsOverTheWholeRange) {
    EXPECT_EQ(basicVolumeFor(0), -10000);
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
    EXPECT_EQ(audioDelayFromOffset(-409999), -40);  // toward zero
    EXPECT_EQ(audioDelayFromOffset(int64_t(3000000000)), 300000);
}

TEST(DvdEngineRules, FirstVersionSeekArrivesWithin200Seconds) {
    EXPECT_TRUE(seekArrived(100, 100));
    EXPECT_TRUE(seekArrived(299, 100));
    EXPECT_FALSE(seekArrived(300, 100));
    EXPECT_TRUE(seekArrived(0, 199));
    EXPECT_FALSE(seekArrived(0, 200));
}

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
            if (c.chapters[t - 1] < 0) return false;
            count = uint32_t(c.chapters[t - 1]);
            return true;
        });
        EXPECT_EQ(main, c.main) << "case with " << c.chapters.size() << " titles";
        EXPECT_EQ(asked.size(), c.chapters.size());
    }
}

TEST(DvdEngineRules, OnlyTheNavigatorStateClassIsAccepted) {
    EXPECT_TRUE(isNavigatorStateClass(kNavigatorStateClass));
    ClassId other = kNavigatorStateClass;
    for (int field = 0; field < 11; ++field) {
        ClassId changed = kNavigatorStateClass;
        if (field == 0)
            changed.data1 ^= 1;
        else if (field == 1)
            changed.data2 ^= 1;
        else if (field == 2)
            changed.data3 ^= 1;
        else
            changed.data4[field - 3] ^= 0x80;
        EXPECT_FALSE(isNavigatorStateClass(changed)) << field;
    }
    // The filter graph's class, as a foreign bookmark might name.
    other = {0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
    EXPECT_FALSE(isNavigatorStateClass(other));
}
