#include <gtest/gtest.h>

#include <vector>

#include "platform/line21_decoder/core/caption_picture.h"

using namespace line21;

namespace {

TEST(CaptionPicture, CellsColouredOverABoxOrTransparent) {
    CaptionScreen screen;
    screen.clear();
    screen.cells[14][0] = {u'A', CaptionColour::Green, false, false};
    screen.cells[14][1] = {u' ', CaptionColour::White, false, false};
    CaptionGeometry g;
    // A glyph mask lit fully in the middle of every cell, half at its corner.
    std::vector<uint8_t> mask(size_t(g.width) * g.height, 0);
    const int x0 = g.left(), y0 = g.top() + 14 * g.cellHeight;
    mask[size_t(y0 + 10) * g.width + x0 + 8] = 255;
    mask[size_t(y0) * g.width + x0] = 128;
    std::vector<uint32_t> argb(mask.size());
    struct Case {
        bool opaque;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {true, x0 + 8, y0 + 10, 0xFF00FF00},               // lit glyph pixel, in its colour
        {true, x0, y0, 0xFF008000},                        // half lit, into the black box
        {true, x0 + 3, y0 + 3, 0xFF000000},                // box behind the character
        {true, x0 + g.cellWidth + 3, y0 + 3, 0xFF000000},  // a space cell is boxed too
        {true, x0 + 2 * g.cellWidth + 3, y0 + 3, 0},       // beyond the text: clear
        {true, x0, y0 - 1, 0},                             // the row above
        {false, x0 + 8, y0 + 10, 0xFF00FF00},              // transparent: glyph only
        {false, x0, y0, 0x8000FF00},                       // alpha from the mask
        {false, x0 + 3, y0 + 3, 0x0000FF00},               // no box
    };
    for (const Case& c : cases) {
        composeCaptionPicture(screen, g, mask.data(), c.opaque, argb.data());
        const uint32_t got = argb[size_t(c.y) * g.width + c.x];
        EXPECT_EQ(c.expected == 0 ? got == 0 : got == c.expected, true)
            << std::hex << "opaque " << c.opaque << " at " << std::dec << c.x << "," << c.y << ": " << std::hex << got;
    }
}

}  // namespace
