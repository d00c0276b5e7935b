// Menus of every shape in the real Quintaro.exe under Wine (discs of
// tools/make-menu-dvds): a looping menu cell without sound, stills of 2 s
// and 1 s with sound, a still without sound. In each the highlight follows
// Down and Up on screen, and after pause and play Down then Enter start the
// second title, whose own length the position bar's text shows once its
// first picture is up. How long the screen and the text took is printed (the
// README's figures); the bound the test waits for is a generous one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../main_window.h"
#include "dvd_screen.h"
#include "player_process.h"
#include "screen_shot.h"

using namespace playertest;

namespace {

struct Shape {
    const char* name;  // the disc's folder under dvd-menus
};

class PlayerMenu : public testing::TestWithParam<Shape> {
protected:
    void SetUp() override { firstLine_ = traced().size(); }
    void TearDown() override {
        if (process) {
            PostMessageA(window, WM_CLOSE, 0, 0);
            EXPECT_EQ(process->exitCode(15000), 0);
            process.reset();
        }
        if (!HasFailure()) return;
        std::vector<std::string> all = traced();
        for (size_t i = firstLine_; i < all.size(); ++i) std::printf("traced: %s\n", all[i].c_str());
    }
    // Presses the key and waits for the screen to show the button selected;
    // returns the milliseconds it took, -1 when it did not within the bound.
    long keyUntilShown(WPARAM key, unsigned button, std::string* seen) {
        const DWORD start = GetTickCount();
        pressKey(window, key);
        if (!menuShows(video, button, seen, 15000)) return -1;
        return long(GetTickCount() - start);
    }

    std::unique_ptr<Process> process;
    HWND window = nullptr;
    HWND video = nullptr;

private:
    size_t firstLine_ = 0;
};

TEST_P(PlayerMenu, TheHighlightFollowsTheKeysOnScreenAndEnterPlaysTheSecondTitle) {
    const std::string shape = GetParam().name;
    mark();
    process = start(player(), "\"" + media(("dvd-menus\\" + shape + "\\VIDEO_TS").c_str()) + "\"");
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing VIDEO_TS", 60000));
    window = playerWindow();
    ASSERT_NE(window, nullptr);
    video = videoWindow(window);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(waitForStatus(
        [](const Status& s) { return s.domain == DOMAIN_VMG_MENU && s.buttons == 2 && s.button == 1; }, 30000));
    std::string seen;
    ASSERT_TRUE(menuShows(video, 1, &seen, 20000)) << shape << ": the menu never showed: " << seen;

    const long down = keyUntilShown(VK_DOWN, 2, &seen);
    EXPECT_GE(down, 0) << shape << ": after Down the screen kept " << seen;
    saveScreenShot(window, ("dvd-menu-" + shape + ".bmp").c_str());
    const long up = keyUntilShown(VK_UP, 1, &seen);
    EXPECT_GE(up, 0) << shape << ": after Up the screen kept " << seen;
    std::printf("%s: highlight on screen %ld ms after Down, %ld ms after Up\n", shape.c_str(), down, up);

    // Pause and play in the menu: the menu still answers.
    mark();
    pressKey(window, VK_SPACE);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: paused by the viewer", 10000));
    mark();
    pressKey(window, VK_SPACE);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: played by the viewer", 10000));
    const long afterPause = keyUntilShown(VK_DOWN, 2, &seen);
    EXPECT_GE(afterPause, 0) << shape << ": after pause, play and Down the screen kept " << seen;
    std::printf("%s: after pause and play, highlight on screen %ld ms after Down\n", shape.c_str(), afterPause);
    mark();
    pressKey(window, VK_RETURN);
    ASSERT_TRUE(waitForStatus([](const Status& s) { return s.domain == DOMAIN_TITLE && s.title == 2; }, 15000))
        << shape << ": Enter on the second button did not start title 2";

    // Title 2 lasts 3 s, as no menu does: the text names its length, not
    // the menu's, once the title's first picture replaced the menu's.
    ASSERT_TRUE(waitFor([&] { return !closeTo(pictureOnScreen(video).mean(MENU_GAP), MENU_BLUE); }, 15000))
        << shape << ": title 2's picture never replaced the menu's";
    const DWORD firstPicture = GetTickCount();
    HWND timeText = GetDlgItem(window, TIME_TEXT_ID);
    ASSERT_NE(timeText, nullptr);
    char shown[64] = "";
    const bool lengthShown = waitFor(
        [&] {
            GetWindowTextA(timeText, shown, sizeof shown);
            return std::string(shown).find("/ 0:03") != std::string::npos;
        },
        15000);
    EXPECT_TRUE(lengthShown) << shape << ": while title 2 played the position text kept \"" << shown << "\"";
    std::printf("%s: title 2's length shown %ld ms after its first picture\n", shape.c_str(),
                lengthShown ? long(GetTickCount() - firstPicture) : -1L);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PlayerMenu,
                         testing::Values(Shape{"loop_silent"}, Shape{"still2_sound"}, Shape{"still_silent"},
                                         Shape{"still1_sound"}),
                         [](const testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
