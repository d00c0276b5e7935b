// The disc in the real player as a viewer follows it: the status line the
// player traces whenever the disc's domain, button, place, streams or
// captions change, keys and mouse sent to its window, and the picture in
// the renderer's window judged by the colours of its areas.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "player_process.h"
#include "screen_shot.h"

namespace playertest {

constexpr int DOMAIN_VMG_MENU = 2, DOMAIN_TITLE = 4;
constexpr int PICTURE_WIDTH = 720, PICTURE_HEIGHT = 576;

struct Status {
    int domain = -1;
    unsigned title = 0, chapter = 0;
    int seconds = -1;
    unsigned button = 0, buttons = 0, audio = 0, audioCount = 0, subtitle = 0, subtitleCount = 0;
    bool subtitleShown = false, captions = false;
};

extern const char kStatus[];
bool parseStatus(const std::string& line, Status& s);
// Waits for a status line since the mark that fulfils the condition; the
// last status seen is left in last.
bool waitForStatus(const std::function<bool(const Status&)>& condition, DWORD timeoutMs, Status* last = nullptr);
void mark();

void pressKey(HWND window, WPARAM key);
// The renderer's window inside the player's video area.
HWND videoWindow(HWND player);
// A point of the picture in the renderer window's client coordinates.
LPARAM atPicture(HWND video, POINT p);

// Rectangles and colours of the picture, in its 720x576 coordinates.
struct Area {
    int left, top, right, bottom;
};
struct Rgb {
    double r, g, b;
};

// The test menus (tools/make-test-dvd, tools/make-menu-dvds): spumux's
// white buttons, the selected one drawn in its highlight colour, yellow,
// over the dark blue picture.
constexpr POINT BUTTON_1{200, 140}, BUTTON_2{200, 340};
constexpr Area BUTTON_1_AREA{100, 100, 300, 180}, BUTTON_2_AREA{100, 300, 300, 380}, MENU_GAP{400, 200, 600, 280};
constexpr Rgb WHITE{255, 255, 255}, YELLOW{255, 255, 0}, MENU_BLUE{0x20, 0x40, 0x60};

// The screen under the renderer's window, which shows the whole picture
// scaled to it.
struct PictureOnScreen {
    ScreenImage shot;
    // Mean colour of an area of the picture, inset by a few screen pixels so
    // that the scaling's blurred edges stay out.
    Rgb mean(const Area& a) const;
};
PictureOnScreen pictureOnScreen(HWND video);

// Within the tolerance of the decoder's colour conversion and the scaling.
bool closeTo(const Rgb& got, const Rgb& want, double tolerance = 20);
std::string text(const Rgb& c);

// Whether the screen now shows the menu with the given button selected: that
// button in the highlight colour, the other in the normal one, the picture
// between them; what was seen is left in seen.
bool menuShowsNow(HWND video, unsigned selected, std::string* seen);
// Waits up to timeoutMs for it.
bool menuShows(HWND video, unsigned selected, std::string* seen, DWORD timeoutMs = 5000);

}  // namespace playertest
