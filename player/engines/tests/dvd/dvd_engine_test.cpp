// The DVD engine in real graphs under Wine on the navigator stand-in and the
// corpus disc (first play -> manager menu with two buttons; title 1 of three
// chapters, two audio languages and a subtitle; title 2 of one chapter that
// ends in the stop domain).
#include <dvdevcod.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../../app/program_strings.h"
#include "../../../framework/nx_frame.h"
#include "../../../framework/player_components.h"
#include "../../dvd_core/engine_rules.h"
#include "../../dvd_core/time_codes.h"
#include "../../dvd_identities.h"
#include "../vtable_slot.h"
#include "dvd_engine_fixture.h"
#include "start_probe.h"

namespace {

DVD_DOMAIN domainOf(IDvdInfo2* info) {
    DVD_DOMAIN d = DVD_DOMAIN(0);
    if (info) info->GetCurrentDomain(&d);
    return d;
}

ULONG currentButton(IDvdInfo2* info) {
    ULONG count = 0, current = 0;
    if (info) info->GetCurrentButton(&count, &current);
    return current;
}

// The class of the saved states the running navigator hands out.
CLSID runningStateClass(IDvdInfo2* info) {
    CLSID clsid{};
    IDvdState* state = nullptr;
    if (info && SUCCEEDED(info->GetState(&state)) && state) {
        IPersist* persist = nullptr;
        if (SUCCEEDED(state->QueryInterface(IID_IPersist, reinterpret_cast<void**>(&persist)))) {
            persist->GetClassID(&clsid);
            persist->Release();
        }
        state->Release();
    }
    return clsid;
}

// A jump clears the buttons; the menu's own come with its first navigation
// pack on screen.
ULONG buttonCount(IDvdInfo2* info) {
    ULONG count = 0, current = 0;
    if (info) info->GetCurrentButton(&count, &current);
    return count;
}

std::string tempPath(const char* name) {
    char dir[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + name;
}

// A copy of the corpus disc whose title 1 ends by asking for a temporary
// parental level of 4 (its post command, a call of the manager's menu that
// dvdauthor wrote, becomes the command SetTmpPML 4, which dvdauthor cannot
// write).
std::string discAskingForParentalLevel() {
    const std::string folder = tempPath("quintaro_engine_tmppml");
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string basic = corpusDisc();
    for (const char* file : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_0.BUP",
                             "VTS_01_0.VOB", "VTS_01_1.VOB"})
        CopyFileA((basic + "/" + file).c_str(), (folder + "\\" + file).c_str(), FALSE);
    const std::string ifoPath = folder + "\\VTS_01_0.IFO";
    std::vector<uint8_t> ifo;
    {
        std::ifstream in(ifoPath, std::ios::binary);
        ifo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto be = [&](size_t at, int bytes) {
        size_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | ifo.at(at + i);
        return v;
    };
    const size_t chains = be(0xCC, 4) * 2048;
    const size_t chain = chains + be(chains + 12, 4);
    const size_t table = chain + be(chain + 0xE4, 2);
    const size_t post = table + 8 + be(table, 2) * 8;
    const uint8_t setTmpPml[8] = {0x00, 0x03, 0, 0, 0, 0, 0x04, 0x00};
    for (int i = 0; i < 8; ++i) ifo.at(post + i) = setTmpPml[i];
    std::ofstream(ifoPath, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(ifo.data()), std::streamsize(ifo.size()));
    return folder;
}

}  // namespace

TEST_F(DvdEngineTest, OpensTheDiscWithEveryFilterAndFindsTheMainTitle) {
    ASSERT_TRUE(openDisc());
    EXPECT_EQ(engine->isDvd(), 1);
    EXPECT_TRUE(engine->hasDvd2Interfaces());
    EXPECT_EQ(engine->getTitleCount(), 2u);
    EXPECT_EQ(engine->getChapterCount(1), 3u);
    EXPECT_EQ(engine->getChapterCount(2), 1u);
    EXPECT_EQ(engine->getMainTitle(), 1u);
    EXPECT_EQ(hostLog().attached, 1);
    for (const wchar_t* name :
         {L"DVD Navigator", L"Overlay Mixer", L"Quintaro Audio Decoder Filter", L"Quintaro Video Decoder Filter",
          L"Video Renderer", L"Default DirectSound Device", L"Line 21 Decoder"}) {
        IBaseFilter* filter = findFilter(name);
        EXPECT_NE(filter, nullptr) << std::string(name, name + wcslen(name));
        if (filter) filter->Release();
    }
    EXPECT_TRUE(engine->hasLine21Decoder());
    EXPECT_FALSE(engine->areCaptionsOn());  // switched off at open
    EXPECT_EQ(engine->areDecoderPinsConnected(), 1);
    int w = 0, h = 0;
    EXPECT_TRUE(engine->getVideoSize(&w, &h));
    VideoWindowHost* host = nullptr;
    engine->getHost(&host);
    EXPECT_NE(host, nullptr);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);

    engine->close();
    engine->getHost(&host);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(engine->getBrightness(), -1);
    EXPECT_EQ(engine->getContrast(), -1);
    EXPECT_FALSE(engine->canSnapshot());
    EXPECT_FALSE(engine->getVideoSize(&w, &h));
    EXPECT_FALSE(engine->hasLine21Decoder());
    EXPECT_EQ(engine->playTitle(1), E_UNEXPECTED);
}

TEST_F(DvdEngineTest, ANavigatorWithoutSubpicturePinStillOpensAndPlays) {
    ASSERT_TRUE(openDisc("subpicture"));
    IBaseFilter* navigator = findFilter(L"DVD Navigator");
    ASSERT_NE(navigator, nullptr);
    IPin* pin = nullptr;
    EXPECT_TRUE(FAILED(navigator->FindPin(L"SubPicture", &pin)) || !pin);
    if (pin) pin->Release();
    navigator->Release();
    EXPECT_TRUE(playToMenu());
}

TEST_F(DvdEngineTest, PlaysFromTheFirstPlayMenuAndTheMenuKeysWorkOnlyInTheMenuState) {
    ASSERT_TRUE(openDisc());
    EXPECT_TRUE(engine->takeChangedFlag() == false);
    ASSERT_TRUE(playToMenu());
    ASSERT_TRUE(waitFor([&] { return engine->takeChangedFlag(); }));  // the domain changes
    // The engine follows the navigator's domain: the manager menu is its menu state.
    ASSERT_TRUE(waitFor([&] { return static_cast<DvdPlaybackEngine*>(engine)->getState() == 1; }));
    ASSERT_EQ(currentButton(info2()), 1u);
    HostMessageCallback relay = hostLog().callback;
    void* context = hostLog().context;
    ASSERT_TRUE(relay);

    // Paused in the menu: keys and the mouse are ignored.
    engine->pause();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PAUSED);
    relay(WM_KEYUP, VK_DOWN, 0, context);
    relay(WM_MOUSEMOVE, 0, MAKELPARAM(150, 340), context);
    pump(200);
    EXPECT_EQ(currentButton(info2()), 1u);

    // Back in the menu state (showMenu): down, up, the mouse over the second
    // button select; Enter on the first plays title 1.
    ASSERT_TRUE(engine->showMenu(DVD_MENU_Title));
    engine->play();
    ASSERT_TRUE(engine->showMenu(DVD_MENU_Title));
    // The menu's buttons come with its first navigation pack on screen, a
    // moment after the jump; a key before that meets the place being left.
    ASSERT_TRUE(waitFor([&] { return buttonCount(info2()) > 0; })) << "the title menu's buttons never came";
    relay(WM_KEYUP, VK_DOWN, 0, context);
    EXPECT_TRUE(waitFor([&] { return currentButton(info2()) == 2; }, 60000));
    relay(WM_KEYDOWN, VK_UP, 0, context);  // key downs are not the menu's
    pump(100);
    EXPECT_EQ(currentButton(info2()), 2u);
    relay(WM_KEYUP, VK_UP, 0, context);
    EXPECT_TRUE(waitFor([&] { return currentButton(info2()) == 1; }, 60000));
    relay(WM_MOUSEMOVE, 0, MAKELPARAM(150, 340), context);
    EXPECT_TRUE(waitFor([&] { return currentButton(info2()) == 2; }, 60000));
    relay(WM_KEYUP, VK_UP, 0, context);
    ASSERT_TRUE(waitFor([&] { return currentButton(info2()) == 1; }, 60000));
    relay(WM_KEYUP, VK_RETURN, 0, context);
    ASSERT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_Title && engine->getCurrentTitle() == 1; }));
    EXPECT_TRUE(waitFor([&] { return static_cast<DvdPlaybackEngine*>(engine)->getState() == 1; }));
    EXPECT_TRUE(engine->takeChangedFlag());
    EXPECT_FALSE(engine->takeChangedFlag());  // once

    // Playing a title: the arrow keys do nothing (the navigator would refuse
    // them anyway; the engine does not even ask).
    relay(WM_KEYUP, VK_DOWN, 0, context);
    relay(WM_LBUTTONUP, 0, MAKELPARAM(150, 340), context);
    pump(200);
    EXPECT_EQ(engine->getCurrentTitle(), 1u);
    EXPECT_EQ(domainOf(info2()), DVD_DOMAIN_Title);
}

TEST_F(DvdEngineTest, TransportFollowsTheTableInTheRealGraph) {
    ASSERT_TRUE(openDisc());
    engine->pause();  // stopped: nothing
    EXPECT_EQ(graphState(), State_Stopped);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    engine->stop();
    EXPECT_EQ(graphState(), State_Stopped);
    engine->play();
    EXPECT_EQ(graphState(), State_Running);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PLAYING);
    engine->play();  // playing: nothing
    EXPECT_EQ(graphState(), State_Running);
    engine->pause();
    EXPECT_EQ(graphState(), State_Paused);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PAUSED);
    engine->pause();
    EXPECT_EQ(graphState(), State_Paused);
    engine->seek(3);  // paused: no seek
    engine->stop();
    EXPECT_EQ(graphState(), State_Stopped);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    engine->play();
    EXPECT_EQ(graphState(), State_Running);
    // From the menu state play resumes; pause from there pauses the graph.
    ASSERT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_VideoManagerMenu; }));
    ASSERT_TRUE(engine->showMenu(DVD_MENU_Title));
    engine->pause();
    EXPECT_EQ(graphState(), State_Paused);
    ASSERT_TRUE(engine->showMenu(DVD_MENU_Title));
    engine->play();
    EXPECT_EQ(graphState(), State_Running);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PLAYING);
}

// Each play starts the stream a moment from now (left to itself Wine's
// graph starts it 200 ms later, and a menu cued while paused answers its
// first key only then); after a pause the stream goes on from where it was,
// after a stop from its start.
TEST_F(DvdEngineTest, PlayStartsTheStreamAMomentFromNowAndGoesOnFromThePause) {
    constexpr REFERENCE_TIME ms = 10000;
    ASSERT_TRUE(openDisc());
    StartProbe* probe = StartProbe::addTo(graphOfEngine());
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(playToMenu());
    pump(500);
    engine->pause();
    engine->play();
    ASSERT_TRUE(waitFor([&] { return buttonCount(info2()) == 2; })) << "the menu's buttons after pause and play";
    pump(500);
    engine->stop();
    engine->play();
    ASSERT_EQ(graphState(), State_Running);
    ASSERT_EQ(probe->runs.size(), 3u);
    ASSERT_GE(probe->pauses.size(), 1u);  // the graph may pause its filters on the way to stop too
    const char* runs[] = {"play from stop", "play after pause", "play after stop"};
    for (int i : {0, 2}) {
        const StartProbe::Started& run = probe->runs[i];
        EXPECT_LE(run.start - run.now, 100 * ms)
            << runs[i] << ": the stream starts " << (run.start - run.now) / ms << " ms after the run";
        EXPECT_GE(run.start - run.now, -1000 * ms)
            << runs[i] << ": the stream started " << (run.now - run.start) / ms << " ms before the run";
    }
    // A stream that went on from elsewhere (its start, or a start the graph
    // reckoned on books the engine's own runs left behind) lies seconds or
    // more away from the pause.
    const REFERENCE_TIME paused = probe->pauses[0] - probe->runs[0].start;
    const REFERENCE_TIME resumed = probe->runs[1].now - probe->runs[1].start;
    EXPECT_LT(std::llabs(resumed - paused), 1000 * ms)
        << "paused at " << paused / ms << " ms of the stream, played on at " << resumed / ms << " ms";
    probe->Release();
}

TEST_F(DvdEngineTest, CloseStopsSoThatPlayOnTheNextDiscRunsIt) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    engine->close();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    ASSERT_TRUE(openDisc());
    engine->play();
    EXPECT_EQ(graphState(), State_Running);
    EXPECT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_VideoManagerMenu; }));
}

TEST_F(DvdEngineTest, CloseAfterPlayingLeavesTheHostToCloseAndNoFilterBehind) {
    // The drains of a playing disc must not give the host back (the
    // player's host has one owner), and close must leave no filter of the
    // stopped graph referenced: a lingering decoder would keep its engine.
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    sendGraphNotify();
    EXPECT_NE(hostLog().notifyWindow, nullptr);
    const wchar_t* const names[] = {L"DVD Navigator",
                                    L"Overlay Mixer",
                                    L"Quintaro Audio Decoder Filter",
                                    L"Quintaro Video Decoder Filter",
                                    L"Video Renderer",
                                    L"Default DirectSound Device",
                                    L"Line 21 Decoder"};
    std::vector<IBaseFilter*> filters;
    for (const wchar_t* name : names) filters.push_back(findFilter(name));
    forgetGraph();
    engine->close();
    EXPECT_EQ(hostLog().notifyWindow, nullptr);  // given back by close
    for (size_t i = 0; i < filters.size(); ++i) {
        ASSERT_NE(filters[i], nullptr);
        EXPECT_EQ(filters[i]->Release(), 0u) << std::string(names[i], names[i] + wcslen(names[i]));
    }
    ASSERT_TRUE(openDisc());
    EXPECT_TRUE(playToMenu());
}

TEST_F(DvdEngineTest, GraphEventsChangeTheStateAndTheFlag) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    pump(300);
    engine->takeChangedFlag();
    auto* impl = static_cast<DvdPlaybackEngine*>(engine);
    struct Case {
        long code;
        LONG_PTR p1;
        int reported;  // getState afterwards
        bool changed;
    } cases[] = {
        {EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Stop, PLAYBACK_STATE_STOPPED, true},
        {EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_FirstPlay, PLAYBACK_STATE_STOPPED, true},  // keeps the state
        {EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_VideoTitleSetMenu, PLAYBACK_STATE_PLAYING, true},
        {EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Stop, PLAYBACK_STATE_STOPPED, true},
        {EC_DVD_CHAPTER_START, 2, PLAYBACK_STATE_PLAYING, false},
        {EC_DVD_TITLE_CHANGE, 1, PLAYBACK_STATE_PLAYING, true},
        {EC_DVD_DOMAIN_CHANGE, DVD_DOMAIN_Title, PLAYBACK_STATE_PLAYING, true},
        {EC_DVD_CURRENT_HMSF_TIME, 0, PLAYBACK_STATE_PLAYING, false},
    };
    for (const Case& c : cases) {
        notify(c.code, c.p1);
        sendGraphNotify();
        EXPECT_EQ(impl->getState(), c.reported) << c.code << " " << c.p1;
        EXPECT_EQ(engine->takeChangedFlag(), c.changed) << c.code << " " << c.p1;
        EXPECT_FALSE(engine->takeChangedFlag());
    }
    // EC_COMPLETE tells the host and leaves the state. The graph itself
    // passes it on only once every renderer has finished.
    IMediaEvent* events = nullptr;
    ASSERT_EQ(graphOfEngine()->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)), S_OK);
    events->CancelDefaultHandling(EC_COMPLETE);
    events->Release();
    notify(EC_COMPLETE, S_OK);
    sendGraphNotify();
    EXPECT_EQ(hostLog().commands, std::vector<int>{HOST_CMD_PLAYBACK_COMPLETE});
    EXPECT_EQ(impl->getState(), PLAYBACK_STATE_PLAYING);
}

TEST_F(DvdEngineTest, TheGraphMessageIsHandledInEveryState) {
    ASSERT_TRUE(openDisc());
    auto check = [&](const char* where) {
        engine->takeChangedFlag();
        notify(EC_DVD_TITLE_CHANGE, 1);
        sendGraphNotify();
        EXPECT_TRUE(engine->takeChangedFlag()) << where;
    };
    check("stopped");
    ASSERT_TRUE(playToMenu());
    pump(300);
    check("menu");
    engine->pause();
    check("paused");
    engine->play();
    ASSERT_EQ(engine->playTitle(1), S_OK);
    ASSERT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_Title; }));
    pump(300);
    check("playing");
    engine->stop();
    check("stopped again");
    engine->close();
    // Without a graph the message is ignored.
    HostMessageCallback relay = hostLog().callback;
    if (relay) relay(WM_DVDGRAPH_NOTIFY, 0, 0, hostLog().context);
}

TEST_F(DvdEngineTest, NoFirstPlayProgramStartsTitleOne) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    notify(EC_DVD_NO_FP_PGC, 0);
    sendGraphNotify();
    EXPECT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_Title && engine->getCurrentTitle() == 1; }));
}

TEST_F(DvdEngineTest, TitleTwoPlaysAfterTitleOneByCommandAndByTheMenu) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    HostMessageCallback relay = hostLog().callback;
    void* context = hostLog().context;
    ASSERT_TRUE(relay);
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(engine->playTitle(1), S_OK);
        ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1 && engine->getPosition() >= 1; }));
        if (round % 2 == 0) {
            ASSERT_EQ(engine->playTitle(2), S_OK);
        } else {
            // The manager menu: down then Enter on the second button.
            ASSERT_TRUE(engine->showMenu(DVD_MENU_Title));
            ASSERT_TRUE(waitFor([&] { return static_cast<DvdPlaybackEngine*>(engine)->getState() == 1; }));
            ASSERT_TRUE(waitFor([&] { return currentButton(info2()) == 1; }, 60000));
            relay(WM_KEYUP, VK_DOWN, 0, context);
            ASSERT_TRUE(waitFor([&] { return currentButton(info2()) == 2; }, 60000));
            relay(WM_KEYUP, VK_RETURN, 0, context);
        }
        EXPECT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 2 && engine->getPosition() >= 1; }, 60000))
            << "title 2 stays at its start";
        EXPECT_TRUE(waitFor([&] { return engine->isStopDomain(); }, 60000));
    }
}

TEST_F(DvdEngineTest, EndOfTheDiscTellsTheHost) {
    ASSERT_TRUE(openDisc());
    // Through the menu and title 1, as a person gets there.
    ASSERT_TRUE(playToMenu());
    ASSERT_EQ(engine->playTitle(1), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1 && engine->getPosition() >= 1; }));
    ASSERT_EQ(engine->playTitle(2), S_OK);  // two seconds, then the stop domain
    EXPECT_TRUE(waitFor([&] { return engine->isStopDomain(); }, 60000));
    EXPECT_TRUE(waitFor([&] { return engine->getState() == PLAYBACK_STATE_STOPPED; }, 60000));
    EXPECT_TRUE(waitFor(
        [&] {
            for (int c : hostLog().commands)
                if (c == HOST_CMD_PLAYBACK_COMPLETE) return true;
            return false;
        },
        10000));
}

// The navigator holds play at title 1's end until the engine answers its
// parental level event; the engine accepts, as a player without a parental
// password does, and the disc goes on to its end.
TEST_F(DvdEngineTest, ATemporaryParentalLevelIsAcceptedAndPlayGoesOn) {
    ASSERT_TRUE(engine->open(discAskingForParentalLevel().c_str()));
    forgetGraph();
    ASSERT_TRUE(playToMenu());
    ASSERT_EQ(engine->playTitle(1), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1; })) << "waited for title 1";
    EXPECT_TRUE(waitFor([&] { return engine->isStopDomain(); }, 60000))
        << "waited for the stop domain after title 1's end";
    EXPECT_EQ(engine->getParentalLevel(), 4u);
}

TEST_F(DvdEngineTest, EveryErrorAndWarningBoxWithItsTextAndCaption) {
    ASSERT_TRUE(openDisc());
    struct Case {
        long code;
        LONG_PTR p1;
        LocalizedString* text;  // null: no box
        LocalizedString* caption;
    } cases[] = {
        {EC_DVD_ERROR, 1, &strDvdErrorUnexpected, &strError},
        {EC_DVD_ERROR, 2, &strDvdErrorCopyProtection, &strError},
        {EC_DVD_ERROR, 3, &strDvdErrorInvalidDvd10Disc, &strError},
        {EC_DVD_ERROR, 4, &strDvdErrorInvalidDiscRegion, &strError},
        {EC_DVD_ERROR, 5, &strDvdErrorLowParentalLevel, &strError},
        {EC_DVD_ERROR, 6, &strDvdErrorAnalogProtection, &strError},
        {EC_DVD_ERROR, 7, &strDvdErrorSystemDecoderRegions, &strError},
        {EC_DVD_ERROR, 8, &strDvdErrorDiscDecoderRegions, &strError},
        {EC_DVD_WARNING, 3, nullptr, nullptr},
        {EC_DVD_WARNING, 4, &strDvdWarningOpen, &strWarning},
        {EC_DVD_WARNING, 5, &strDvdWarningSeek, &strWarning},
        {EC_DVD_WARNING, 6, &strDvdWarningRead, &strWarning},
    };
    for (const Case& c : cases) {
        boxes.clear();
        hostLog().commands.clear();
        notify(c.code, c.p1);
        sendGraphNotify();
        if (!c.text) {
            EXPECT_TRUE(boxes.empty()) << c.code << " " << c.p1;
            EXPECT_TRUE(hostLog().commands.empty()) << c.code << " " << c.p1;
            continue;
        }
        ASSERT_EQ(boxes.size(), 1u) << c.code << " " << c.p1;
        EXPECT_EQ(boxes[0].caption, c.caption->getText());
        EXPECT_EQ(boxes[0].text, c.text->getText());
        EXPECT_EQ(hostLog().commands,
                  c.code == EC_DVD_ERROR ? std::vector<int>{HOST_CMD_DVD_ERROR} : std::vector<int>{});
    }
    // A language file's translation is what the box shows.
    const std::string file = tempPath("dvd_engine_language.ini");
    auto writeLanguage = [&](const char* error, const char* unexpected) {
        char errorId[LOCALIZED_STRING_ID_SIZE], unexpectedId[LOCALIZED_STRING_ID_SIZE];
        strError.getId(errorId);
        strDvdErrorUnexpected.getId(unexpectedId);
        std::ofstream ini(file, std::ios::trunc);
        ini << "[Strings]\n" << errorId << "=" << error << "\n" << unexpectedId << "=" << unexpected << "\n";
    };
    auto* languages = static_cast<MultiLanguageEngine*>(createComponent(COMPONENT_ID_MULTI_LANGUAGE_ENGINE));
    ASSERT_NE(languages, nullptr);
    writeLanguage("Fehler", "Unerwarteter Fehler.\\nDiese DVD kann nicht gespielt werden.");
    languages->setLanguageFile(file.c_str());
    languages->applyLanguage();
    boxes.clear();
    notify(EC_DVD_ERROR, DVD_ERROR_Unexpected);
    sendGraphNotify();
    writeLanguage("Error",
                  "An unexpected error (possibly incorrectly authored content) \\nwas encountered. "
                  "\\nCan't playback this DVD-Video disc. ");
    languages->applyLanguage();
    languages->release();
    DeleteFileA(file.c_str());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Fehler");
    EXPECT_EQ(boxes[0].text, "Unerwarteter Fehler.\nDiese DVD kann nicht gespielt werden.");
}

TEST_F(DvdEngineTest, ABoxDoesNotRunTheEventsInsideItself) {
    ASSERT_TRUE(openDisc());
    // While the first box is up its message loop dispatches the next
    // notification to the engine.
    onBox = [&](const ShownBox&) {
        if (boxes.size() == 1) {
            notify(EC_DVD_WARNING, DVD_WARNING_Read);
            SendMessageA(hostLog().notifyWindow, WM_DVDGRAPH_NOTIFY, 0, 0);
        }
    };
    notify(EC_DVD_ERROR, DVD_ERROR_Unexpected);
    notify(EC_DVD_WARNING, DVD_WARNING_Open);
    sendGraphNotify();
    pump(300);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, strDvdErrorUnexpected.getText());
    EXPECT_EQ(boxes[1].text, strDvdWarningOpen.getText());
    EXPECT_EQ(boxes[2].text, strDvdWarningRead.getText());
    for (const ShownBox& b : boxes) EXPECT_EQ(b.nesting, 0);
    EXPECT_EQ(hostLog().commands, std::vector<int>{HOST_CMD_DVD_ERROR});
}

TEST_F(DvdEngineTest, ClosingTheDiscFromInsideABoxIsSafe) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    onBox = [&](const ShownBox&) { engine->close(); };
    notify(EC_DVD_ERROR, DVD_ERROR_Unexpected);
    notify(EC_DVD_ERROR, DVD_ERROR_InvalidDiscRegion);  // of the closed graph: no second box
    sendGraphNotify();
    pump(200);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_STOPPED);
    VideoWindowHost* host = nullptr;
    engine->getHost(&host);
    EXPECT_EQ(host, nullptr);
    // And the engine opens again.
    onBox = nullptr;
    EXPECT_TRUE(openDisc());
    EXPECT_TRUE(playToMenu());
}

TEST_F(DvdEngineTest, DurationPositionAndSeekInTitleOne) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    ASSERT_EQ(engine->playChapterInTitle(1, 2), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1 && engine->getCurrentChapter() == 2; }));
    EXPECT_EQ(engine->getDuration(), 6);
    EXPECT_GE(engine->getPosition(), 1);
    EXPECT_LE(engine->getPosition(), 4);
    ASSERT_EQ(engine->playChapter(1), S_OK);
    EXPECT_TRUE(waitFor([&] { return engine->getCurrentChapter() == 1; }));
    // The navigator starts the cell that holds the time: chapter 3 from 3.76 s.
    engine->seek(4);
    EXPECT_TRUE(waitFor([&] { return engine->getCurrentChapter() == 3 && engine->getPosition() >= 3; }, 60000));
}

TEST_F(DvdEngineTest, StreamsLanguagesAndSubpictures) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    EXPECT_TRUE(engine->canSelectAudio());
    EXPECT_TRUE(engine->canSelectSubpicture());
    EXPECT_TRUE(engine->canSelectAngle());
    ASSERT_EQ(engine->playTitle(1), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1; }));
    EXPECT_EQ(engine->getAudioCount(), 2u);
    LCID language = 0;
    EXPECT_EQ(engine->getAudioLanguage(1, &language), S_OK);
    EXPECT_EQ(PRIMARYLANGID(language), LANG_GERMAN);
    EXPECT_EQ(engine->selectAudio(1), S_OK);
    EXPECT_EQ(engine->getCurrentAudio(), 1u);
    EXPECT_EQ(engine->getSubpictureCount(), 1u);
    EXPECT_EQ(engine->getSubpictureLanguage(0, &language), S_OK);
    EXPECT_EQ(PRIMARYLANGID(language), LANG_ENGLISH);
    EXPECT_EQ(engine->showSubpicture(1), S_OK);
    EXPECT_TRUE(engine->isSubpictureShown());
    EXPECT_EQ(engine->showSubpicture(0), S_OK);
    EXPECT_FALSE(engine->isSubpictureShown());
    EXPECT_EQ(engine->getAngleCount(), 1u);
    EXPECT_EQ(engine->getCurrentAngle(), 1u);
    uint64_t id = 0;
    EXPECT_EQ(engine->getDiscId(&id), S_OK);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(engine->setCaptions(1), S_OK);
    EXPECT_TRUE(engine->areCaptionsOn());
    EXPECT_EQ(engine->setCaptions(0), S_OK);
    EXPECT_FALSE(engine->areCaptionsOn());
}

TEST_F(DvdEngineTest, MenuLanguagesAreReadOnlyInTheStopDomain) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(engine->isStopDomain());
    ASSERT_TRUE(engine->readMenuLanguages());
    const unsigned count = engine->getMenuLanguageCount();
    EXPECT_LE(count, 32u);
    LCID language = 0x1234;
    EXPECT_FALSE(engine->getMenuLanguage(count, &language));
    EXPECT_EQ(language, 0x1234u);
    ASSERT_TRUE(playToMenu());
    EXPECT_FALSE(engine->readMenuLanguages());
    EXPECT_EQ(engine->getMenuLanguageCount(), count);
    EXPECT_TRUE(engine->selectDefaultMenuLanguage(0x0407));
    EXPECT_EQ(engine->getDefaultMenuLanguage(&language), S_OK);
    EXPECT_EQ(language, 0x0407u);
}

TEST_F(DvdEngineTest, AudioDelayIsTheDecodersOffset) {
    ASSERT_TRUE(openDisc());
    IBaseFilter* audio = findFilter(L"Quintaro Audio Decoder Filter");
    ASSERT_NE(audio, nullptr);
    IAudioDecoderControl* control = nullptr;
    ASSERT_EQ(audio->QueryInterface(IID_IAudioDecoderControl, reinterpret_cast<void**>(&control)), S_OK);
    audio->Release();
    struct Case {
        int ms;
        REFERENCE_TIME offset;
    } cases[] = {{250, 2500000}, {-40, -400000}, {300000, REFERENCE_TIME(3000000000)}, {0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(engine->setAudioDelay(c.ms), S_OK);
        REFERENCE_TIME offset = -1;
        control->GetTimeOffset(&offset);
        EXPECT_EQ(offset, c.offset) << c.ms;
        EXPECT_EQ(engine->getAudioDelay(), c.ms);
    }
    control->Release();
}

TEST_F(DvdEngineTest, PictureAndSoundSettingsReachTheGraph) {
    ASSERT_TRUE(openDisc());
    engine->setVolume(1);
    EXPECT_EQ(engine->getVolume(), 1);
    engine->setVolume(1000);
    EXPECT_EQ(engine->getVolume(), 250);
    engine->setBalance(-125);
    EXPECT_EQ(engine->getBalance(), -125);
    engine->setContrast(63);
    const int contrast = engine->getContrast();
    engine->setContrast(64);
    EXPECT_EQ(engine->getContrast(), 64);
    EXPECT_NE(contrast, 63);
    engine->setBrightness(140);
    EXPECT_EQ(engine->getBrightness(), 140);
    engine->setStrideAdjust(65);
    EXPECT_EQ(engine->getStrideAdjust(), 0);
    engine->setStrideAdjust(-64);
    EXPECT_EQ(engine->getStrideAdjust(), -64);
    engine->setStrideAdjust(0);
}

TEST_F(DvdEngineTest, BookmarksSaveReuseAndResume) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    ASSERT_EQ(engine->playChapterInTitle(1, 2), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentChapter() == 2; }));
    // Paused, so that both saves below keep chapter 2 (it lasts under two seconds).
    engine->pause();
    const int savedAt = engine->getPosition();
    const std::string path = tempPath("dvd_engine_bookmark.bmk");
    DeleteFileA(path.c_str());
    ASSERT_TRUE(engine->saveBookmark(path.c_str()));

    // One compound file, one stream, the navigator's state class first.
    auto streamClass = [&](CLSID* clsid, int* streams) {
        std::wstring wide(path.begin(), path.end());
        IStorage* storage = nullptr;
        if (FAILED(StgOpenStorage(wide.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &storage)))
            return false;
        IEnumSTATSTG* list = nullptr;
        *streams = 0;
        if (SUCCEEDED(storage->EnumElements(0, nullptr, 0, &list))) {
            STATSTG st;
            while (list->Next(1, &st, nullptr) == S_OK) {
                ++*streams;
                CoTaskMemFree(st.pwcsName);
            }
            list->Release();
        }
        IStream* stream = nullptr;
        bool ok =
            SUCCEEDED(storage->OpenStream(L"DVDBookmarks", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream));
        if (ok) {
            ok = SUCCEEDED(ReadClassStm(stream, clsid));
            stream->Release();
        }
        storage->Release();
        return ok;
    };
    CLSID saved{};
    int streams = 0;
    ASSERT_TRUE(streamClass(&saved, &streams));
    EXPECT_EQ(streams, 1);
    const CLSID running = runningStateClass(info2());
    EXPECT_NE(running, CLSID{});
    EXPECT_EQ(saved, running);

    // Saving again reuses the file.
    ASSERT_TRUE(engine->saveBookmark(path.c_str()));
    ASSERT_TRUE(streamClass(&saved, &streams));
    EXPECT_EQ(streams, 1);

    // Elsewhere on the disc, then back to the bookmark: the reader runs ahead
    // of the picture, so the place saved lies up to a second after the one
    // shown, and chapter 2 lasts under two seconds: title 1 within a second
    // of the saved time, in chapter 2 or just past it.
    engine->play();
    ASSERT_EQ(engine->playTitle(2), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 2; }));
    ASSERT_TRUE(engine->loadBookmark(path.c_str()));
    EXPECT_TRUE(waitFor([&] {
        const int chapter = engine->getCurrentChapter(), position = engine->getPosition();
        return engine->getCurrentTitle() == 1 && (chapter == 2 || chapter == 3) && position >= savedAt - 1 &&
               position <= savedAt + 1;
    })) << "title "
        << engine->getCurrentTitle() << " chapter " << engine->getCurrentChapter() << " at " << engine->getPosition()
        << " s (saved at " << savedAt << " s), domain " << domainOf(info2());
    DeleteFileA(path.c_str());
    EXPECT_FALSE(engine->loadBookmark(path.c_str()));  // no file
}

namespace {

// A class that must never be created from a bookmark.
const CLSID kForeignClass = {0x5d1c9a40, 0x1b2e, 0x4c3d, {0x9a, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
int foreignCreated = 0;

class ForeignFactory : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = this;
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, void** ppv) override {
        ++foreignCreated;
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// A compound file at path with one stream of the given name holding clsid
// and a few bytes.
bool writeBookmarkFile(const std::string& path, const wchar_t* streamName, const CLSID& clsid) {
    std::wstring wide(path.begin(), path.end());
    IStorage* storage = nullptr;
    if (FAILED(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, &storage)))
        return false;
    IStream* stream = nullptr;
    bool ok =
        SUCCEEDED(storage->CreateStream(streamName, STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream));
    if (ok) {
        ok = SUCCEEDED(WriteClassStm(stream, clsid));
        const char data[16] = "not a place";
        ULONG written = 0;
        ok = ok && SUCCEEDED(stream->Write(data, sizeof data, &written));
        stream->Release();
    }
    storage->Release();
    return ok;
}

}  // namespace

TEST_F(DvdEngineTest, BookmarksOfOtherShapesAreRefused) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    static ForeignFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(kForeignClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    foreignCreated = 0;
    const std::string path = tempPath("dvd_engine_foreign.bmk");

    // The right stream naming a foreign class: refused without creating it.
    ASSERT_TRUE(writeBookmarkFile(path, L"DVDBookmarks", kForeignClass));
    EXPECT_FALSE(engine->loadBookmark(path.c_str()));
    EXPECT_EQ(foreignCreated, 0);
    // A compound file without the stream.
    ASSERT_TRUE(writeBookmarkFile(path, L"Other", dvdengine::kDvdNavigatorClass));
    EXPECT_FALSE(engine->loadBookmark(path.c_str()));
    // The navigator's class with data that is no saved place.
    const CLSID state = runningStateClass(info2());
    ASSERT_NE(state, CLSID{});
    ASSERT_TRUE(writeBookmarkFile(path, L"DVDBookmarks", state));
    EXPECT_FALSE(engine->loadBookmark(path.c_str()));
    // Saving to a compound file without the stream is not repaired.
    ASSERT_TRUE(writeBookmarkFile(path, L"Other", kForeignClass));
    EXPECT_FALSE(engine->saveBookmark(path.c_str()));
    // A file that is no compound file is replaced.
    {
        std::ofstream plain(path, std::ios::binary | std::ios::trunc);
        plain << "plain text";
    }
    EXPECT_TRUE(engine->saveBookmark(path.c_str()));
    EXPECT_TRUE(engine->loadBookmark(path.c_str()));
    CoRevokeClassObject(cookie);
    DeleteFileA(path.c_str());
}

TEST_F(DvdEngineTest, FirstVersionRoad) {
    ASSERT_TRUE(openDisc("version2"));
    EXPECT_FALSE(engine->hasDvd2Interfaces());
    EXPECT_EQ(engine->getTitleCount(), 2u);
    EXPECT_EQ(engine->getMainTitle(), 1u);
    EXPECT_EQ(engine->getChapterCount(1), 3u);
    EXPECT_TRUE(engine->isStopDomain());
    EXPECT_FALSE(engine->readMenuLanguages());
    uint64_t id = 0;
    EXPECT_TRUE(FAILED(engine->getDiscId(&id)));
    EXPECT_FALSE(engine->saveBookmark(tempPath("dvd_engine_v1.bmk").c_str()));
    LCID language = 0;
    EXPECT_TRUE(FAILED(engine->getDefaultMenuLanguage(&language)));
    EXPECT_FALSE(engine->selectDefaultMenuLanguage(0x0409));

    engine->play();
    ASSERT_TRUE(waitFor([&] {
        return engine->getState() == PLAYBACK_STATE_PLAYING && !engine->isStopDomain() && engine->canSelectAudio();
    }));
    HostMessageCallback relay = hostLog().callback;
    void* context = hostLog().context;
    // The manager menu: down then Enter plays title 2 through ButtonActivate.
    ASSERT_TRUE(waitFor([&] { return static_cast<DvdPlaybackEngine*>(engine)->getState() == 1; }));
    // The navigator's buttons through its first-version interface, the only one this road has.
    auto buttons = [&](ULONG& count, ULONG& current) {
        count = current = 0;
        IBaseFilter* navigator = findFilter(L"DVD Navigator");
        if (!navigator) return;
        IDvdInfo* info = nullptr;
        if (SUCCEEDED(navigator->QueryInterface(IID_IDvdInfo, reinterpret_cast<void**>(&info)))) {
            info->GetCurrentButton(&count, &current);
            info->Release();
        }
        navigator->Release();
    };
    ULONG count = 0, current = 0;
    ASSERT_TRUE(waitFor([&] { return buttons(count, current), count > 0; })) << "the manager menu's buttons never came";
    relay(WM_KEYUP, VK_DOWN, 0, context);
    ASSERT_TRUE(waitFor([&] { return buttons(count, current), current == 2; }))
        << "down did not select the second button";
    relay(WM_KEYUP, VK_RETURN, 0, context);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 2; }));
    ASSERT_EQ(engine->playChapterInTitle(1, 1), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1; }));
    EXPECT_EQ(engine->getDuration(), 6);  // from the BCD time code
    ASSERT_EQ(engine->playChapter(2), S_OK);
    EXPECT_TRUE(waitFor([&] { return engine->getCurrentChapter() == 2; }));
    // The seek waits (up to five seconds) until the navigator is there: it
    // starts the cell holding the time (chapter 3 from 3.76 s, frame 94) and
    // plays on to the target, so the wait ends within a frame of 4 s (frame
    // 99 or later), not where it landed.
    engine->seek(4);
    EXPECT_EQ(engine->getCurrentChapter(), 3u);
    {
        IBaseFilter* navigator = findFilter(L"DVD Navigator");
        ASSERT_NE(navigator, nullptr);
        IDvdInfo* info = nullptr;
        ASSERT_EQ(navigator->QueryInterface(IID_IDvdInfo, reinterpret_cast<void**>(&info)), S_OK);
        navigator->Release();
        DVD_PLAYBACK_LOCATION location{};
        ASSERT_EQ(info->GetCurrentLocation(&location), S_OK);
        info->Release();
        const uint32_t c = location.TimeCode;
        const uint32_t frame = dvdcore::bcdTimeToSeconds(c) * 25 + (c >> 24 & 15) + (c >> 28 & 3) * 10;
        EXPECT_GE(frame, 99u) << "the seek ended before the navigator reached 4 s";
        EXPECT_LE(frame, 99u + 50u);
    }
    // The streams while title 1 still plays (it ends at 6 s and calls the
    // menu, which has one audio stream).
    EXPECT_EQ(engine->getAudioCount(), 2u);
    EXPECT_EQ(engine->selectAudio(1), S_OK);
    EXPECT_EQ(engine->getCurrentAudio(), 1u);
    EXPECT_EQ(engine->selectSubpicture(0), S_OK);
    // A place the title never reaches: the wait gives up after five seconds.
    const DWORD start = GetTickCount();
    engine->seek(1000);
    const DWORD waited = GetTickCount() - start;
    EXPECT_GE(waited, 5000u);
    EXPECT_LT(waited, 15000u);
}

// Pause then play in the menu: the navigator is still in its menu, so the
// engine is too, and the keys still move the selection and activate it.
void DvdEngineTest::pauseAndPlayInTheMenu(bool fromShowMenu) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    if (fromShowMenu) {
        ASSERT_EQ(engine->playTitle(1), S_OK);
        ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 1 && engine->getPosition() >= 1; }));
        ASSERT_TRUE(engine->showMenu(DVD_MENU_Title));
    }
    ASSERT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_VideoManagerMenu; }));
    // The menu's buttons come with its first navigation pack on screen.
    ASSERT_TRUE(waitFor([&] { return buttonCount(info2()) == 2 && currentButton(info2()) == 1; }));
    HostMessageCallback relay = hostLog().callback;
    void* context = hostLog().context;
    engine->pause();
    EXPECT_EQ(engine->getState(), PLAYBACK_STATE_PAUSED);
    engine->play();
    relay(WM_KEYUP, VK_DOWN, 0, context);
    EXPECT_TRUE(waitFor([&] { return currentButton(info2()) == 2; }, 5000))
        << "Down after pause and play did not reach button 2 in 5 s";
    relay(WM_KEYUP, VK_RETURN, 0, context);
    EXPECT_TRUE(waitFor([&] { return domainOf(info2()) == DVD_DOMAIN_Title && engine->getCurrentTitle() == 2; }))
        << "Enter did not start title 2 in 10 s";
}

TEST_F(DvdEngineTest, PausedThenPlayedInTheFirstPlayMenuTheMenuStillAnswers) { pauseAndPlayInTheMenu(false); }

TEST_F(DvdEngineTest, PausedThenPlayedInTheMenuCalledFromATitleTheMenuStillAnswers) { pauseAndPlayInTheMenu(true); }

TEST_F(DvdEngineTest, PlayMainTitleReachesTheTitleWithMostChapters) {
    ASSERT_TRUE(openDisc());
    ASSERT_TRUE(playToMenu());
    ASSERT_EQ(engine->playTitle(2), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 2; }));
    engine->playMainTitle();
    EXPECT_EQ(engine->getCurrentTitle(), 1u);
    EXPECT_EQ(domainOf(info2()), DVD_DOMAIN_Title);
}

// A title set without a root menu (the menu discs): the title is left by
// the jump itself, and the window's messages go on meanwhile.
TEST_F(DvdEngineTest, PlayMainTitleWithoutARootMenu) {
    ASSERT_TRUE(openDiscAt("dvd-menus/still1_sound/VIDEO_TS"));
    ASSERT_TRUE(playToMenu());
    EXPECT_EQ(engine->getMainTitle(), 1u);  // both of one chapter: the first
    ASSERT_EQ(engine->playTitle(2), S_OK);
    ASSERT_TRUE(waitFor([&] { return engine->getCurrentTitle() == 2; }));
    engine->playMainTitle();
    EXPECT_EQ(engine->getCurrentTitle(), 1u);
    EXPECT_EQ(domainOf(info2()), DVD_DOMAIN_Title);
}

TEST(DvdEngineTable, FiftyOperationsBehindTheSharedOnesInTheirOrder) {
    using E = DvdPlaybackEngine;
    struct Case {
        long slot;
        long actual;
        const char* name;
    } cases[] = {
        {32, slotOf(&E::applyDecoderExtension), "applyDecoderExtension (last shared)"},
        {33, slotOf(&E::playMainTitle), "playMainTitle"},
        {36, slotOf(&E::playTitle), "playTitle"},
        {42, slotOf(&E::showMenu), "showMenu"},
        {47, slotOf(&E::selectSubpicture), "selectSubpicture"},
        {52, slotOf(&E::selectAudio), "selectAudio"},
        {59, slotOf(&E::isStopDomain), "isStopDomain"},
        {62, slotOf(&E::hasDvd2Interfaces), "hasDvd2Interfaces"},
        {64, slotOf(&E::saveBookmark), "saveBookmark"},
        {65, slotOf(&E::loadBookmark), "loadBookmark"},
        {66, slotOf(&E::readMenuLanguages), "readMenuLanguages"},
        {71, slotOf(&E::hasLine21Decoder), "hasLine21Decoder"},
        {73, slotOf(&E::setCaptions), "setCaptions"},
        {80, slotOf(&E::getAudioDelay), "getAudioDelay"},
        {81, slotOf(&E::setAudioDelay), "setAudioDelay"},
        {82, slotOf(&E::takeChangedFlag), "takeChangedFlag (83 operations in all)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.slot) << c.name;
}
