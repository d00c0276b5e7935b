/*
 * Reads the status lines the player traces into Status, sends keys and picture-relative points to
 * the renderer's window, and judges captures of that window by the mean colours of picture areas.
 * waitForStatus looks only at lines traced since mark(), so mark() must come before the action
 * whose status is awaited. menuShows polls menuShowsNow until both buttons and the gap between
 * them have their expected colours.
 */
#include "dvd_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace playertest {

const char kStatus[] = "QuintaroUi dvd: domain ";

bool parseStatus(const std::string& line, Status& s) {
    // Zero-filled so that a line ending before these fields reads as off; %7[a-z] leaves room for
    // the terminator.
    char shown[8] = {}, captions[8] = {};
    int n = std::sscanf(line.c_str(),
                        "QuintaroUi dvd: domain %d, title %u, chapter %u, at %d s, button %u of %u, audio %u of %u, "
                        "subtitle %u of %u %7[a-z], captions %7[a-z]",
                        &s.domain, &s.title, &s.chapter, &s.seconds, &s.button, &s.buttons, &s.audio, &s.audioCount,
                        &s.subtitle, &s.subtitleCount, shown, captions);
    s.subtitleShown = std::string(shown) == "on";
    s.captions = std::string(captions) == "on";
    // Only all twelve fields count, though the fields matched before a mismatch are still written
    // into s.
    return n == 12;
}

bool waitForStatus(const std::function<bool(const Status&)>& condition, DWORD timeoutMs, Status* last) {
    Status seen;
    bool ok = waitFor(
        [&] {
            for (const std::string& line : sinceMark()) {
                Status s;
                if (line.rfind(kStatus, 0) != 0 || !parseStatus(line, s)) continue;
                // Kept even when the condition fails, so last gets the newest parsed status on a
                // timeout.
                seen = s;
                if (condition(s)) return true;
            }
            return false;
        },
        timeoutMs);
    if (last) *last = seen;
    if (!ok) std::printf("last status: %s\n", lastLineStarting(kStatus).c_str());
    return ok;
}

void mark() { tracedFrom = traced().size(); }

void pressKey(HWND window, WPARAM key) {
    PostMessageA(window, WM_KEYDOWN, key, 0);
    // 0xC0000001: repeat count 1, with the previous-state and transition bits set as for a key
    // release.
    PostMessageA(window, WM_KEYUP, key, 0xC0000001);
}

HWND videoWindow(HWND player) {
    HWND area = FindWindowExA(player, nullptr, "QuintaroVideoArea", nullptr);
    return area ? GetWindow(area, GW_CHILD) : nullptr;
}

LPARAM atPicture(HWND video, POINT p) {
    RECT client{};
    GetClientRect(video, &client);
    // Picture to client coordinates; for a 1440-wide client, x 200 becomes 400.
    return MAKELPARAM(p.x * client.right / PICTURE_WIDTH, p.y * client.bottom / PICTURE_HEIGHT);
}

Rgb PictureOnScreen::mean(const Area& a) const {
    const int inset = 4;
    // For a 1440-wide shot, area 100..300 becomes 200..600, inset to 204..596.
    int x0 = a.left * shot.width / PICTURE_WIDTH + inset, x1 = a.right * shot.width / PICTURE_WIDTH - inset;
    int y0 = a.top * shot.height / PICTURE_HEIGHT + inset, y1 = a.bottom * shot.height / PICTURE_HEIGHT - inset;
    Rgb sum{0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = shot.at(x, y);
            // The capture stores blue, green, red.
            sum = {sum.r + p[2], sum.g + p[1], sum.b + p[0]};
        }
    // An area inset to nothing divides by 1 and reads as black.
    const double n = double(std::max(1, (x1 - x0) * (y1 - y0)));
    return {sum.r / n, sum.g / n, sum.b / n};
}

PictureOnScreen pictureOnScreen(HWND video) { return {captureClient(video)}; }

bool closeTo(const Rgb& got, const Rgb& want, double tolerance) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

std::string text(const Rgb& c) {
    char t[48];
    std::snprintf(t, sizeof t, "(%.0f, %.0f, %.0f)", c.r, c.g, c.b);
    return t;
}

bool menuShowsNow(HWND video, unsigned selected, std::string* seen) {
    struct Expect {
        const char* what;
        Area area;
        Rgb colour;
    };
    const Expect expected[] = {
        {"button 1", BUTTON_1_AREA, selected == 1 ? YELLOW : WHITE},
        {"button 2", BUTTON_2_AREA, selected == 2 ? YELLOW : WHITE},
        {"picture between the buttons", MENU_GAP, MENU_BLUE},
    };
    PictureOnScreen screen = pictureOnScreen(video);
    // A failed capture returns false and leaves seen as it was.
    if (screen.shot.width <= 0) return false;
    bool all = true;
    *seen = "";
    for (const Expect& e : expected) {
        Rgb got = screen.mean(e.area);
        // The loop continues after a mismatch so that seen describes all three areas.
        all = all && closeTo(got, e.colour);
        *seen += std::string(e.what) + " " + text(got) + " (want " + text(e.colour) + "); ";
    }
    return all;
}

bool menuShows(HWND video, unsigned selected, std::string* seen, DWORD timeoutMs) {
    return waitFor([&] { return menuShowsNow(video, selected, seen); }, timeoutMs);
}

}  // namespace playertest
