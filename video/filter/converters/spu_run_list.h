// A decoded DVD subpicture as a list of runs over the whole output frame, in
// picture order, and the state that decides whether and how it is drawn.
// Written by the subpicture decoder, read by the compositor.
#pragma once

#include <cstdint>

namespace vfilter {

constexpr uint32_t kSpuRunCapacity = 65536;  // entry 0 and 65,535 appended runs
constexpr uint8_t kSpuTransparent = 255;

// Positions count output pixels from the frame's first pixel; they are the
// unsigned sums of the lengths and wrap modulo 2^32, so a negative filler
// still brings the sum to the start of the next row.
struct SpuRunList {
    int32_t lengths[kSpuRunCapacity];
    uint8_t colours[kSpuRunCapacity];  // pixel value 0..3, or kSpuTransparent
    uint32_t count;                    // index of the last entry in use
    uint32_t endPosition;              // drawing stops at a run reaching it
    uint32_t rowPitchInPixels;         // the row length the positions were made for
};

// The highlight rectangle of a menu button: columns startX..stopX-1, rows
// startY..stopY (both included).
struct SpuHighlight {
    bool active;
    int32_t startX, startY, stopX, stopY;
};

}  // namespace vfilter
