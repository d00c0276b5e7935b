/*
 * Reads a ten-bit frame number from a screenshot of a window's client area and polls that reading
 * to watch playback over time. frameOnScreen captures the area, works out where a picture of the
 * given width-to-height shape sits when centred, and samples ten columns of the counter band at
 * two heights. The waiting helpers call it in loops timed by nowMs. pressAndWatch posts a key and
 * waits for a reading that breaks from the run seen before the key.
 */
#include "frame_counter.h"

#include "screen_shot.h"

namespace playertest {

namespace {

// The band's ten columns, most significant bit left, over the top 144 of
// 576 rows: a set bit white over black, a clear one black over white.
constexpr int kBits = 10;
// Rows 36 and 108 of 576 are the centres of the band's upper and lower halves, later scaled by the
// fitted picture's height.
constexpr double kUpperMiddle = 36.0 / 576.0, kLowerMiddle = 108.0 / 576.0;

// Averages a 5x5 block clipped to the image, weighting p[0] as blue, p[1] as green and p[2] as
// red, and gives -1 when no pixel of the block is inside.
double lumaAt(const ScreenImage& image, int x, int y) {
    double sum = 0;
    int count = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
            const uint8_t* p = image.at(px, py);
            sum += 0.114 * p[0] + 0.587 * p[1] + 0.299 * p[2];
            ++count;
        }
    return count ? sum / count : -1;
}

}  // namespace

int frameOnScreen(HWND area, double shape) {
    const ScreenImage image = captureClient(area);
    // An area under 40 pixels in either direction is never read.
    if (image.width < 40 || image.height < 40) return -1;
    // The picture fills the area's width or height at its shape, centred.
    double width = image.width, height = image.height;
    // Example: an 800x450 area at 4/3 has 800/450 ≈ 1.78 > 1.33, so width becomes 600, left 100
    // and top 0.
    if (width / height > shape)
        width = height * shape;
    else
        height = width / shape;
    const double left = (image.width - width) / 2, top = (image.height - height) / 2;
    const int upper = int(top + height * kUpperMiddle), lower = int(top + height * kLowerMiddle);
    int frame = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // The centre of column `bit`; in the 600-wide example, bit 0 sits at x = 100 + 0.5 * 60 =
        // 130.
        const int x = int(left + (bit + 0.5) * width / kBits);
        const double over = lumaAt(image, x, upper), under = lumaAt(image, x, lower);
        // A -1 from lumaAt is neither bright nor dark, so a column off the image fails the read.
        const bool bright = over > 170, dark = over >= 0 && over < 70;
        const bool underBright = under > 170, underDark = under >= 0 && under < 70;
        // Bits shift in from the left, so ten of them give a result from 0 to 1023.
        if (bright && underDark)
            frame = frame * 2 + 1;
        else if (dark && underBright)
            frame = frame * 2;
        else
            return -1;
    }
    return frame;
}

int waitForStillPicture(HWND area, double shape, DWORD boundMs) {
    const double begin = nowMs();
    while (nowMs() - begin < boundMs) {
        const int first = frameOnScreen(area, shape);
        // Two reads half a second apart must agree, so each pass takes at least 500 ms and the
        // last pass may run past the bound.
        Sleep(500);
        const int again = frameOnScreen(area, shape);
        if (first >= 0 && first == again) return first;
    }
    return -1;
}

int firstPicture(HWND area, double shape, DWORD boundMs) {
    const double begin = nowMs();
    while (nowMs() - begin < boundMs) {
        const int frame = frameOnScreen(area, shape);
        if (frame >= 0) return frame;
        Sleep(2);
    }
    return -1;
}

double nowMs() {
    // The frequency is queried once, on the first call.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

SeekSeen pressAndWatch(HWND window, HWND area, double shape, WPARAM key, DWORD boundMs) {
    SeekSeen seen;
    const int before = frameOnScreen(area, shape);
    const double pressed = nowMs();
    PostMessageA(window, WM_KEYDOWN, key, 0);
    PostMessageA(window, WM_KEYUP, key, 0);
    seen.lastBefore = before;
    while (nowMs() - pressed < boundMs) {
        const int frame = frameOnScreen(area, shape);
        const double at = nowMs();
        if (frame >= 0) {
            // The old run would be here by now (25 frames a second), give or take a second.
            const int expected = before < 0 ? frame : before + int((at - pressed) * 25 / 1000);
            if (before >= 0 && (frame < before - 25 || frame > expected + 25)) {
                seen.frame = frame;
                seen.afterMs = at - pressed;
                return seen;
            }
            // Readings that continue the run keep updating lastBefore, so it holds the last frame
            // before the jump.
            seen.lastBefore = frame;
        }
        Sleep(2);
    }
    return seen;
}

int waitForLaterPicture(HWND area, double shape, int frame, DWORD boundMs, double* afterMs) {
    const double begin = nowMs();
    while (nowMs() - begin < boundMs) {
        const int now = frameOnScreen(area, shape);
        // An unreadable -1 never exceeds a frame of -1 or more, so only a real later picture ends
        // the wait.
        if (now > frame) {
            if (afterMs) *afterMs = nowMs() - begin;
            return now;
        }
        Sleep(2);
    }
    return -1;
}

}  // namespace playertest
