// Everything a "Subpicture In" pin keeps: the unit being gathered, what the
// display control commands set, the decoded run list, the palette, the
// button highlight and the colour tables made from them, and the showing
// rule. The pin calls it under one lock (see subpicture_pin), so a frame is
// never drawn from a half-rewritten list, area or colour table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/filter/converters/spu_composite.h"
#include "video/filter/subpicture/spu_unit.h"

namespace vfilter {

constexpr size_t kSpuPaletteBytes = 64;    // 16 entries: reserved, Y, Cb, Cr
constexpr size_t kSpuHighlightBytes = 24;  // the highlight record
constexpr size_t kSpuCompositeBytes = 4;

struct SubpictureDecoder {
    SpuGather gather;
    SpuControl control;
    SpuRunList runs;
    SpuPaletteEntry palette[16];
    uint8_t highlightRecord[kSpuHighlightBytes];
    uint8_t highlightColourIndex[4];
    SpuHighlight highlight;
    SpuShowState show;
    SpuDrawColours colours;

    // All zero: display off, no highlight, nothing gathered, an empty list.
    void reset();

    // One received sample. Returns whether a unit was completed by it.
    bool receivePack(const uint8_t* data, size_t length, const SpuPictureLayout& layout);

    // The property set; false when the buffer is smaller than the property
    // (nothing is read then).
    bool setPalette(const void* data, size_t size);
    bool setHighlight(const void* data, size_t size);
    void setComposite(uint32_t on) { show.compositeOn = on; }

    // A type accepted on the pin: display off, compositing on.
    void typeAccepted();
    // End of stream and end of a flush: no highlight, display off.
    void clearHighlightAndDisplay();

    // Draws onto one delivered frame when the showing rule lets it.
    void composite(const SpuFrameTarget& target, int64_t frameStart);

    void refreshColours();
};

}  // namespace vfilter
