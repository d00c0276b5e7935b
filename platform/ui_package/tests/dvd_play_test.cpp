// The corpus disc in the real Quintaro.exe under Wine, on the navigator,
// mixer and caption stand-ins: its first-play menu, the buttons by keys and
// by mouse, the main title, the streams and captions, /dvdpos, a bookmark
// resumed after a restart, and closing. The player traces the disc's status
// (the navigator's domain and button, the engine's place, streams and
// captions) whenever it changes; the tests follow the disc by it.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "../player_menu.h"
#include "dvd_screen.h"
#include "player_process.h"
#include "screen_shot.h"

using namespace playertest;

namespace {

// The bound for a step that follows a key, a click or a command: the player
// and its graph answer in well under a second, but a loaded machine (CI under
// other developers' builds) has held them for several.
constexpr DWORD kStepMs = 20000;

// Title 1's subtitle: a box in colour 10 of the title's palette.
constexpr Area SUBTITLE_AREA{200, 480, 520, 520};
constexpr int SUBTITLE_COLOUR = 10;

std::string disc() { return "\"" + media("dvd\\basic\\VIDEO_TS") + "\""; }

// Entry index of title 1's palette from lsdvd's listing, as RGB (BT.601,
// studio swing, as the decoder converts it).
Rgb titlePaletteColour(int index) {
    std::string path = fromEnvironment("QUINTARO_MEDIA") + "/dvd/basic.reference";
    FILE* file = std::fopen(path.c_str(), "r");
    Rgb colour{-1, -1, -1};
    if (!file) return colour;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "palette 1 ", 10) != 0) continue;
        unsigned y = 0, cr = 0, cb = 0;
        if (std::sscanf(line + 10 + 7 * index, "%2x%2x%2x", &y, &cr, &cb) == 3) {
            const double l = 1.164 * (int(y) - 16), u = int(cb) - 128.0, v = int(cr) - 128.0;
            colour = {std::clamp(l + 1.596 * v, 0.0, 255.0), std::clamp(l - 0.813 * v - 0.391 * u, 0.0, 255.0),
                      std::clamp(l + 2.018 * u, 0.0, 255.0)};
        }
    }
    std::fclose(file);
    return colour;
}

class PlayerDvd : public testing::Test {
protected:
    void SetUp() override { firstLine_ = traced().size(); }
    void TearDown() override {
        if (!HasFailure()) return;
        std::vector<std::string> all = traced();
        for (size_t i = firstLine_; i < all.size(); ++i) std::printf("traced: %s\n", all[i].c_str());
    }
    // Starts the player on the disc and waits for its window.
    void startPlayer(const std::string& switches = "") {
        mark();
        process = start(player(), (switches.empty() ? "" : switches + " ") + disc());
        ASSERT_TRUE(waitForLine("QuintaroUi playback: playing VIDEO_TS", 60000));
        window = playerWindow();
        ASSERT_NE(window, nullptr);
    }
    // Closing the disc and the player returns promptly: the player used to
    // hang here (the engine gave its one-owner host back after each drain
    // of the graph's events, and close gave it back again).
    void closePlayer() {
        mark();
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(process->exitCode(15000), 0);
        EXPECT_NE(lineStarting("QuintaroUi playback: closed"), "");
        process.reset();
    }
    void command(UINT id) { PostMessageA(window, WM_COMMAND, id, 0); }

    std::unique_ptr<Process> process;
    HWND window = nullptr;

private:
    size_t firstLine_ = 0;
};

TEST_F(PlayerDvd, TheMenuButtonsGoByKeysAndMouseAndTheMainTitleIsReached) {
    startPlayer();
    // Under Wine the disc's graph draws through the old GDI renderer, as file
    // graphs do: the mixing renderer shows nothing in a child window there.
    EXPECT_NE(lineStarting("QuintaroUi playback: picture through the GDI renderer"), "");
    EXPECT_NE(
        lineStarting("QuintaroUi playback: graph: ").find("Video Renderer {70E102B0-5556-11CE-97C0-00AA0055595A}"),
        std::string::npos)
        << lineStarting("QuintaroUi playback: graph: ");
    HWND video = videoWindow(window);
    ASSERT_NE(video, nullptr);
    // First play jumps to the manager menu; its first button is selected and
    // shows so in the window.
    ASSERT_TRUE(waitForStatus(
        [](const Status& s) { return s.domain == DOMAIN_VMG_MENU && s.buttons == 2 && s.button == 1; }, 20000));
    std::string seen;
    EXPECT_TRUE(menuShows(video, 1, &seen)) << seen;
    mark();
    pressKey(window, VK_DOWN);
    EXPECT_TRUE(waitForStatus([](const Status& s) { return s.button == 2; }, kStepMs));
    EXPECT_TRUE(menuShows(video, 2, &seen)) << seen;
    saveScreenShot(window, "dvd-menu.bmp");
    mark();
    pressKey(window, VK_UP);
    EXPECT_TRUE(waitForStatus([](const Status& s) { return s.button == 1; }, kStepMs));
    EXPECT_TRUE(menuShows(video, 1, &seen)) << seen;

    // The mouse over the second button selects it, a click on it plays title 2.
    mark();
    PostMessageA(video, WM_MOUSEMOVE, 0, atPicture(video, BUTTON_2));
    EXPECT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_VMG_MENU && s.button == 2; }, kStepMs));
    mark();
    PostMessageA(video, WM_LBUTTONUP, 0, atPicture(video, BUTTON_2));
    EXPECT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_TITLE && s.title == 2; }, 10000));

    // The main title is the one with most chapters: title 1.
    mark();
    command(CMD_MAIN_TITLE);
    ASSERT_TRUE(waitForLine("QuintaroUi dvd: main title 1", 15000));
    EXPECT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_TITLE && s.title == 1; }, kStepMs));
    closePlayer();
}

TEST_F(PlayerDvd, StartsAtTheDvdposPlace) {
    startPlayer("/dvdpos 1#00:00:03");
    ASSERT_NE(lineStarting("QuintaroUi dvd: start at title 1, 00:00:03: done"), "");
    // The first place shown (the screen reads 0 until the new place is up;
    // the navigator starts at the picture group that holds the time).
    Status first;
    ASSERT_TRUE(
        waitForStatus([](const Status& s) { return s.domain == DOMAIN_TITLE && s.seconds > 0; }, 15000, &first));
    EXPECT_EQ(first.title, 1u);
    EXPECT_NEAR(first.seconds, 3, 1);
    closePlayer();
}

// A place the player cannot start at: a title the disc lacks or a
// malformed value starts the disc from its beginning (first play, then its
// menu), a time past the title's end (title 1 lasts 6 s) starts the title
// from its start; the window says why, and a malformed value is no part of
// the path.
TEST_F(PlayerDvd, AStartPlaceThatCannotBeTakenStartsTheDiscAndSaysSo) {
    bool (*const inTheMenu)(const Status&) = [](const Status& s) { return s.domain == DOMAIN_VMG_MENU; };
    bool (*const titleOneFromItsStart)(const Status&) = [](const Status& s) {
        return s.domain == DOMAIN_TITLE && s.title == 1;
    };
    struct Case {
        const char* switches;
        const char* message;
        bool (*started)(const Status&);
        const char* where;
    } cases[] = {
        {"/dvdpos 9#00:00:01", "The disc has no such title.", inTheMenu, "the manager's menu"},
        {"/dvdpos 1#00:99:00", "The start place (/dvdpos TITLE#HH:MM:SS) was not understood.", inTheMenu,
         "the manager's menu"},
        {"/dvdpos 1-00:00:03", "The start place (/dvdpos TITLE#HH:MM:SS) was not understood.", inTheMenu,
         "the manager's menu"},
        {"/dvdpos 1#00:00:09", "The title is shorter than the start place: it plays from its start.",
         titleOneFromItsStart, "title 1"},
        {"/dvdpos 1#01:00:00", "The title is shorter than the start place: it plays from its start.",
         titleOneFromItsStart, "title 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.switches);
        startPlayer(c.switches);
        Status first;
        EXPECT_TRUE(waitForStatus(c.started, 20000, &first)) << "waited for " << c.where;
        // Title 1 from its start, not from a place near its end that the
        // navigator made of the time (seen a few seconds in, under load).
        if (c.started != inTheMenu) {
            EXPECT_LT(first.seconds, 4) << "title 1 first seen at " << first.seconds << " s";
        }
        char shown[4096] = {};
        EXPECT_TRUE(waitFor(
            [&] {
                SendMessageA(GetDlgItem(window, 100), WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
                return strstr(shown, c.message) != nullptr;
            },
            10000))
            << shown;
        closePlayer();
    }
}

TEST_F(PlayerDvd, SwitchesStreamsSubtitlesAndCaptionsInTheTitle) {
    startPlayer("/dvdpos 1#00:00:00");
    Status first;
    ASSERT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_TITLE; }, 15000, &first));
    EXPECT_EQ(first.title, 1u);
    EXPECT_EQ(first.audioCount, 2u);
    EXPECT_EQ(first.subtitleCount, 1u);
    EXPECT_FALSE(first.subtitleShown);
    EXPECT_FALSE(first.captions);

    // The title is six seconds long: every switch is taken at once.
    struct Step {
        WPARAM key;
        bool (*done)(const Status&);
    };
    const Step steps[] = {
        {'S', [](const Status& s) { return s.subtitleShown && s.subtitle == 0; }},
        {'A', [](const Status& s) { return s.audio == 1; }},
        {'A', [](const Status& s) { return s.audio == 0; }},
        {'C', [](const Status& s) { return s.captions; }},
        {'C', [](const Status& s) { return !s.captions; }},
        {'S', [](const Status& s) { return !s.subtitleShown; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(char(step.key));
        mark();
        pressKey(window, step.key);
        EXPECT_TRUE(waitForStatus(step.done, kStepMs));
    }
    // The menu's lists: the second audio stream, then the subtitle chosen by number.
    mark();
    command(CMD_AUDIO_STREAM_FIRST + 1);
    command(CMD_SUBTITLE_FIRST);
    EXPECT_TRUE(
        waitForStatus([](const Status& s) { return s.audio == 1 && s.subtitleShown && s.subtitle == 0; }, kStepMs));

    // The title again from its start with the subtitle shown (the navigator
    // sends a subtitle's unit only while the stream is shown): the subtitle,
    // 0.5 s to 3.5 s of the title, over the picture in its colour at its
    // place, and the picture just above and below it.
    HWND video = videoWindow(window);
    ASSERT_NE(video, nullptr);
    const Rgb subtitle = titlePaletteColour(SUBTITLE_COLOUR);
    ASSERT_GE(subtitle.r, 0) << "no palette in basic.reference";
    mark();
    command(CMD_MAIN_TITLE);
    ASSERT_TRUE(waitForLine("QuintaroUi dvd: main title 1", 15000));
    PictureOnScreen screen;
    EXPECT_TRUE(waitFor(
        [&] {
            screen = pictureOnScreen(video);
            return screen.shot.width > 0 && closeTo(screen.mean(SUBTITLE_AREA), subtitle);
        },
        kStepMs))
        << "subtitle area " << text(screen.mean(SUBTITLE_AREA)) << ", want " << text(subtitle);
    saveScreenShot(window, "dvd-subtitle.bmp");
    const Area above{SUBTITLE_AREA.left, SUBTITLE_AREA.top - 24, SUBTITLE_AREA.right, SUBTITLE_AREA.top - 4},
        below{SUBTITLE_AREA.left, SUBTITLE_AREA.bottom + 4, SUBTITLE_AREA.right, SUBTITLE_AREA.bottom + 24};
    EXPECT_FALSE(closeTo(screen.mean(above), subtitle)) << text(screen.mean(above));
    EXPECT_FALSE(closeTo(screen.mean(below), subtitle)) << text(screen.mean(below));
    closePlayer();
}

TEST_F(PlayerDvd, ABookmarkSavedMidTitleResumesThereAfterARestart) {
    startPlayer();
    ASSERT_TRUE(waitForStatus(
        [](const Status& s) { return s.domain == DOMAIN_VMG_MENU && s.buttons == 2 && s.button == 1; }, 20000));
    mark();
    pressKey(window, VK_RETURN);  // the first button: title 1
    Status saved;
    ASSERT_TRUE(waitForStatus([](const Status& s) { return s.title == 1 && s.seconds >= 3; }, 15000, &saved));
    command(CMD_SAVE_BOOKMARK);
    ASSERT_TRUE(waitForLine("QuintaroUi dvd: bookmark saved to ", kStepMs));
    closePlayer();

    startPlayer();
    ASSERT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_VMG_MENU; }, 20000));
    mark();
    command(CMD_LOAD_BOOKMARK);
    ASSERT_TRUE(waitForLine("QuintaroUi dvd: bookmark loaded from ", kStepMs));
    Status resumed;
    ASSERT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_TITLE; }, kStepMs, &resumed));
    EXPECT_EQ(resumed.title, 1u);
    EXPECT_NEAR(resumed.seconds, saved.seconds, 1) << "saved at " << saved.seconds;
    closePlayer();
}

TEST_F(PlayerDvd, ALaterStartHandsTheDiscToTheRunningPlayer) {
    mark();
    process = start(player(), "");
    ASSERT_TRUE(waitFor([&] { return (window = playerWindow()) != nullptr; }, 30000));
    // The folder holding the VIDEO_TS, as a disc's root is given.
    auto later = start(player(), "\"" + media("dvd\\basic") + "\"");
    EXPECT_EQ(later->exitCode(30000), 0);
    EXPECT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_VMG_MENU && s.buttons == 2; }, 20000));
    closePlayer();
}

// A folder without a disc: the navigator's error is shown in a box, then
// the disc is closed and the window says so.
TEST_F(PlayerDvd, ANavigatorErrorClosesTheDisc) {
    std::string folder = testDir() + "\\no disc";
    CreateDirectoryA(folder.c_str(), nullptr);
    folder += "\\VIDEO_TS";
    CreateDirectoryA(folder.c_str(), nullptr);
    mark();
    process = start(player(), "\"" + folder + "\"");
    HWND box = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            box = nullptr;
            for (HWND w = FindWindowA("#32770", nullptr); w && !box; w = FindWindowExA(nullptr, w, "#32770", nullptr)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == process->info.dwProcessId) box = w;
            }
            return box != nullptr;
        },
        30000));
    char caption[64] = {};
    EXPECT_TRUE(waitFor([&] { return GetWindowTextA(box, caption, sizeof caption) > 0; }, kStepMs));
    EXPECT_STREQ(caption, "Error");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    window = playerWindow();
    ASSERT_NE(window, nullptr);
    char shown[4096] = {};
    EXPECT_TRUE(waitFor(
        [&] {
            SendMessageA(GetDlgItem(window, 100), WM_GETTEXT, sizeof shown, reinterpret_cast<LPARAM>(shown));
            return strstr(shown, "The disc was closed after an error.") != nullptr;
        },
        10000))
        << shown;
    closePlayer();
}

// The disc's graph gives both decoders back when it closes: a file handed
// over next plays through them to its end.
TEST_F(PlayerDvd, AFileAfterTheDiscPlaysThroughTheOwnDecoders) {
    startPlayer();
    ASSERT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_VMG_MENU; }, 20000));
    mark();
    auto later = start(player(), "/close \"" + media("two_audio.vob") + "\"");
    EXPECT_EQ(later->exitCode(30000), 0);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: graph: ", 30000));
    std::string graph = lineStarting("QuintaroUi playback: graph: ");
    EXPECT_NE(graph.find("{8C36E50C-1818-4B65-91BC-39E56E94A6AD}"), std::string::npos) << graph;
    EXPECT_NE(graph.find("{DB791313-CABB-461C-B74A-4CDC16D1E236}"), std::string::npos) << graph;
    EXPECT_EQ(process->exitCode(60000), 0);
    std::string complete = lineStarting("QuintaroUi playback: complete at ");
    int position = -1, duration = -1;
    ASSERT_EQ(std::sscanf(complete.c_str(), "QuintaroUi playback: complete at %d of %d s", &position, &duration), 2)
        << complete;
    EXPECT_GE(position, duration - 1) << complete;
    process.reset();
}

}  // namespace
