// Pictures of the screen under the player's windows, saved as test
// artefacts in the test's "screenshots" folder (under the build tree).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace playertest {

struct ScreenImage {
    int width = 0, height = 0;
    std::vector<uint8_t> bgr;  // top-down rows, 3 bytes a pixel, no padding
    // Blue, green, red of a pixel.
    const uint8_t* at(int x, int y) const { return &bgr[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

// The screen under the window's client area (empty when it cannot be read).
ScreenImage captureClient(HWND window);

// Saves the picture of the window's client area as name (a .bmp) and returns it.
ScreenImage saveScreenShot(HWND window, const char* name);

}  // namespace playertest
