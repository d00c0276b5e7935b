/*
 * Turns a caption screen into an ARGB picture. The whole picture is cleared first, then each cell
 * holding a character is filled inside the geometry's cell box. Each pixel reads coverage from an
 * 8-bit mask laid out like the picture and takes the cell's caption colour. In opaque mode the
 * colour is scaled by coverage under full alpha, giving a black box; otherwise coverage becomes
 * the alpha over the unscaled colour.
 */
#include "platform/line21_decoder/core/caption_picture.h"

#include <algorithm>

namespace line21 {

// Fully opaque ARGB for each caption colour; any other value, white included, gives opaque white.
uint32_t captionColourArgb(CaptionColour colour) {
    switch (colour) {
        case CaptionColour::Green: return 0xFF00FF00;
        case CaptionColour::Blue: return 0xFF0000FF;
        case CaptionColour::Cyan: return 0xFF00FFFF;
        case CaptionColour::Red: return 0xFFFF0000;
        case CaptionColour::Yellow: return 0xFFFFFF00;
        case CaptionColour::Magenta: return 0xFFFF00FF;
        default: return 0xFFFFFFFF;
    }
}

void composeCaptionPicture(const CaptionScreen& screen, const CaptionGeometry& g, const uint8_t* mask, bool opaque,
                           uint32_t* argb) {
    // Zero is transparent black, so empty cells and the margin outside the grid stay clear.
    std::fill(argb, argb + size_t(g.width) * size_t(g.height), 0u);
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const CaptionCell& cell = screen.cells[r][c];
            if (!cell.character) continue;
            const uint32_t colour = captionColourArgb(cell.colour);
            const int x0 = g.left() + c * g.cellWidth, y0 = g.top() + r * g.cellHeight;
            // Clipped to the picture, so a cell whose box crosses an edge draws only its visible
            // part.
            for (int y = std::max(0, y0); y < std::min(g.height, y0 + g.cellHeight); ++y) {
                for (int x = std::max(0, x0); x < std::min(g.width, x0 + g.cellWidth); ++x) {
                    const size_t at = size_t(y) * size_t(g.width) + size_t(x);
                    const uint32_t level = mask[at];
                    uint32_t out;
                    if (opaque) {
                        // The glyph's colour faded into the black box.
                        const uint32_t red = ((colour >> 16) & 0xFF) * level / 255;
                        const uint32_t green = ((colour >> 8) & 0xFF) * level / 255;
                        const uint32_t blue = (colour & 0xFF) * level / 255;
                        out = 0xFF000000u | (red << 16) | (green << 8) | blue;
                    } else {
                        // Example: level 128 over yellow gives 0x80FFFF00.
                        out = (level << 24) | (colour & 0x00FFFFFF);
                    }
                    argb[at] = out;
                }
            }
        }
    }
}

}  // namespace line21
