// The caption picture: the 15 x 32 screen drawn as ARGB pixels, rows top
// down. Text comes as a grey mask of the glyphs (drawn by the platform's
// text renderer, white on black, one byte a pixel) and is coloured here per
// cell; an opaque background puts a black box behind every occupied cell,
// a transparent one leaves everything but the glyphs at alpha 0.
#pragma once

#include <cstdint>

#include "platform/line21_decoder/core/eia608_decoder.h"

namespace line21 {

struct CaptionGeometry {
    int width = 640;
    int height = 480;
    int cellWidth = 16;
    int cellHeight = 26;
    // The grid is centred.
    int left() const { return (width - kColumns * cellWidth) / 2; }
    int top() const { return (height - kRows * cellHeight) / 2; }
};

uint32_t captionColourArgb(CaptionColour colour);

// argb holds geometry.width * geometry.height pixels; mask as many bytes.
void composeCaptionPicture(const CaptionScreen& screen, const CaptionGeometry& geometry, const uint8_t* mask,
                           bool opaque, uint32_t* argb);

}  // namespace line21
