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

// A complete unit waiting for its time stamp to come up on screen.
struct SpuPendingUnit {
    bool timed;
    int64_t due;  // when its first sequence takes effect
    uint32_t size;
    uint8_t bytes[kSpuBufferBytes];
};

// Units the reader sends ahead of the screen (about a second's worth)
// wait here; one more arriving with every slot taken makes the oldest
// take effect at once.
constexpr uint32_t kSpuPendingUnits = 8;

// The unit on screen and what is left of its sequences. The first
// sequence's delay counts from the unit's time stamp; an untimed unit
// takes effect on arrival and counts its later delays from the first
// frame after.
struct SpuCurrentUnit {
    uint32_t size;  // 0: none
    SpuSequenceList sequences;
    uint32_t next;  // the next sequence to carry out
    bool anchored;
    int64_t anchor;  // the time delay 0 stands for
    uint8_t bytes[kSpuBufferBytes];
};

struct SubpictureDecoder {
    SpuGather gather;
    bool gatherTimed;  // the unit being gathered began in a timed pack
    int64_t gatherStart;
    SpuPendingUnit pending[kSpuPendingUnits];
    uint32_t pendingFirst, pendingCount;
    SpuCurrentUnit current;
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

    // One received sample with its start time (null when it has none).
    // Returns whether a unit was completed by it.
    bool receivePack(const uint8_t* data, size_t length, const SpuPictureLayout& layout,
                     const int64_t* start = nullptr);

    // Carries out, in time order, every sequence due by `now` (the time of
    // the frame about to be drawn): a waiting unit replaces the current one
    // when its first sequence is due.
    void advance(int64_t now, const SpuPictureLayout& layout);
    // A flush: what waits belongs to pictures that will not be shown.
    void dropPending();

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

private:
    void takeUnit(const uint8_t* bytes, uint32_t size, bool timed, int64_t start);
    void runSequence(const SpuPictureLayout& layout);
    void takeOldestPending(const SpuPictureLayout& layout);
};

}  // namespace vfilter
