// Full screen in the real player, by key, by menu and by a double click on
// the picture: the window covers the screen without its frame, menu and
// bar, the picture is scaled to the screen at its shape (centred, black
// beside it) and goes on playing; the way back restores the window as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../main_window.h"
#include "../player_menu.h"
#include "frame_counter.h"
#include "player_run.h"
#include "screen_shot.h"

using namespace playertest;

namespace {

constexpr double kShape = 4.0 / 3.0;

enum class Way { Key, Escape, Menu, DoubleClickOnThePicture };

struct FullScreenCase {
    const char* name;
    Way on, off;
};

const FullScreenCase fullScreenCases[] = {
    {"FAndFAgain", Way::Key, Way::Key},
    {"FAndEscape", Way::Key, Way::Escape},
    {"MenuAndMenu", Way::Menu, Way::Menu},
    {"DoubleClickAndDoubleClick", Way::DoubleClickOnThePicture, Way::DoubleClickOnThePicture},
};

std::string rectText(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

bool sameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

class FullScreen : public PlayerRun, public testing::WithParamInterface<FullScreenCase> {
protected:
    HWND picture() const { return GetWindow(area_, GW_CHILD); }
    void toggle(Way way) const {
        switch (way) {
            case Way::Key: press('F'); break;
            case Way::Escape: press(VK_ESCAPE); break;
            case Way::Menu: PostMessageA(window_, WM_COMMAND, CMD_FULL_SCREEN, 0); break;
            case Way::DoubleClickOnThePicture:
                // Where a person clicks: on the renderer's own window.
                PostMessageA(picture(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 50));
                break;
        }
    }
    // The picture plays on where the area shows it.
    void expectPlayingPicture(const char* where) {
        const int now = firstPicture(area_, kShape, 30000);
        if (now < 0) {
            RECT shown{}, area{};
            GetWindowRect(picture(), &shown);
            GetWindowRect(area_, &area);
            saveScreenShot(window_, (std::string(GetParam().name) + " " + where + ".bmp").c_str());
            ADD_FAILURE() << "no counter picture readable " << where << ": the picture at " << rectText(shown)
                          << (IsWindowVisible(picture()) ? " shown" : " hidden") << ", the area at " << rectText(area)
                          << ", the foreground window " << GetForegroundWindow() << " (the player's " << window_ << ")";
            return;
        }
        EXPECT_GT(waitForLaterPicture(area_, kShape, now, 20000, nullptr), now) << "the pictures stop " << where;
    }
};

TEST_P(FullScreen, CoversTheScreenWithThePictureScaledAndComesBack) {
    const FullScreenCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        startPlayer("\"" + media("player\\counter_silent.vob") + "\"", "QuintaroUi playback: playing "));
    ASSERT_GE(firstPicture(area_, kShape, 60000), 0) << "no counter picture";
    RECT windowed{};
    GetWindowRect(window_, &windowed);
    const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ASSERT_FALSE(sameRect(windowed, screen)) << "the window covers the screen before";

    const size_t ons = linesStarting("QuintaroUi playback: full screen on").size();
    toggle(c.on);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: full screen on", 20000)) << "full screen not traced";
    EXPECT_EQ(linesStarting("QuintaroUi playback: full screen on").size(), ons + 1);
    RECT now{};
    EXPECT_TRUE(waitFor([&] { return GetWindowRect(window_, &now) && sameRect(now, screen); }, 20000))
        << "the window is at " << rectText(now) << ", the screen " << rectText(screen);
    EXPECT_EQ(GetMenu(window_), nullptr);
    EXPECT_FALSE(GetWindowLongA(window_, GWL_STYLE) & WS_CAPTION);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(window_, TIME_TEXT_ID)));
    // The picture at its shape, as large as the screen takes it, centred.
    const long width = screen.right, height = screen.bottom;
    const long fitWidth = width * 3 < height * 4 ? width : height * 4 / 3;
    const long fitHeight = width * 3 < height * 4 ? width * 3 / 4 : height;
    const RECT fitted{(width - fitWidth) / 2, (height - fitHeight) / 2, (width - fitWidth) / 2 + fitWidth,
                      (height - fitHeight) / 2 + fitHeight};
    RECT shown{};
    EXPECT_TRUE(waitFor(
        [&] {
            GetWindowRect(picture(), &shown);
            return std::abs(shown.left - fitted.left) <= 1 && std::abs(shown.top - fitted.top) <= 1 &&
                   std::abs(shown.right - fitted.right) <= 1 && std::abs(shown.bottom - fitted.bottom) <= 1;
        },
        20000))
        << "the picture is at " << rectText(shown) << ", expected " << rectText(fitted);
    expectPlayingPicture("in full screen");
    // Beside the picture the area is black once the picture is drawn at its
    // place (under Wine a drawing left at an earlier place of the way in is
    // mended by the host within a few frames).
    const POINT bands[] = {{width / 2, fitted.top / 2},
                           {width / 2, (fitted.bottom + height) / 2},
                           {fitted.left / 2, height / 2},
                           {(fitted.right + width) / 2, height / 2}};
    ScreenImage image;
    POINT notBlack{-1, -1};
    waitFor(
        [&] {
            image = captureClient(area_);
            if (image.width != width || image.height != height) return false;
            notBlack = POINT{-1, -1};
            // (The middle of each band the picture leaves, where it leaves one.)
            for (POINT p : bands) {
                const bool inside =
                    p.x >= fitted.left && p.x < fitted.right && p.y >= fitted.top && p.y < fitted.bottom;
                if (inside || p.x >= width || p.y >= height) continue;
                const uint8_t* bgr = image.at(int(p.x), int(p.y));
                if (bgr[0] + bgr[1] + bgr[2] >= 3 * 16) notBlack = p;
            }
            return notBlack.x < 0;
        },
        5000);
    saveScreenShot(area_, (std::string(c.name) + "-full.bmp").c_str());
    ASSERT_EQ(image.width, width);
    ASSERT_EQ(image.height, height);
    EXPECT_LT(notBlack.x, 0) << "not black beside the picture at " << notBlack.x << "," << notBlack.y << " for 5 s";

    toggle(c.off);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: full screen off", 20000)) << "the way back not traced";
    EXPECT_TRUE(waitFor([&] { return GetWindowRect(window_, &now) && sameRect(now, windowed); }, 20000))
        << "the window is at " << rectText(now) << ", before at " << rectText(windowed);
    EXPECT_NE(GetMenu(window_), nullptr);
    EXPECT_TRUE(GetWindowLongA(window_, GWL_STYLE) & WS_CAPTION);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window_, TIME_TEXT_ID)));
    RECT area{};
    GetClientRect(area_, &area);
    EXPECT_TRUE(waitFor(
        [&] {
            GetWindowRect(picture(), &shown);
            return shown.right - shown.left <= area.right && shown.bottom - shown.top <= area.bottom;
        },
        20000))
        << "the picture is " << rectText(shown) << " in an area of " << rectText(area);
    expectPlayingPicture("after full screen");
}

INSTANTIATE_TEST_SUITE_P(Ways, FullScreen, testing::ValuesIn(fullScreenCases),
                         [](const testing::TestParamInfo<FullScreenCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
