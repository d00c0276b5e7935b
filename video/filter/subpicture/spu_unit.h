// One DVD subpicture unit (SPU): gathered from the payloads of one or more
// packs, its display control sequences carried out, and its run-length
// bitmap decoded into the run list the compositor draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/filter/converters/spu_run_list.h"

namespace vfilter {

constexpr uint32_t kSpuBufferBytes = 65536;

struct SpuGather {
    uint32_t length;  // bytes gathered so far
    uint8_t buffer[kSpuBufferBytes];
};

enum class SpuGatherResult {
    Waiting,   // the unit is not complete yet
    Complete,  // buffer[0 .. unit size) holds a whole unit; reset the length after use
    Dropped,   // the payload would overflow the buffer: it and the bytes so far are gone
};

// Appends one payload; the unit's size is its first two bytes.
SpuGatherResult gatherSpuPayload(SpuGather& gather, const uint8_t* payload, size_t length);
uint32_t gatheredUnitSize(const SpuGather& gather);

// What the display control commands set, kept from unit to unit.
struct SpuControl {
    int32_t areaX1, areaY1, areaX2, areaY2;  // display area, both edges included
    uint8_t colourIndex[4];                  // palette index by pixel value
    uint32_t contrast[4];                    // 0..15 by pixel value
    bool displayOn;
    bool forced;  // the display was started by a forced start (command 0)
};

struct SpuWalkResult {
    uint32_t dcsqTable;  // offset of the first display control sequence
    uint32_t topOffset;  // field data offsets from SET_DSPXA, 0 without one
    uint32_t bottomOffset;
    bool colourSet;      // a SET_COLOR was carried out
    uint32_t sequences;  // sequences walked
};

// Carries out every display control sequence of the unit, reading only
// bytes below `size`. The chain ends at a sequence that points to itself,
// at the first sequence it would visit again, or at bytes it cannot read.
SpuWalkResult walkDisplayControl(const uint8_t* unit, uint32_t size, SpuControl& control);

// The unit's display control sequences in chain order, each with its
// delay (in units of 1,024 ticks of 90 kHz after the unit's time stamp),
// as walkDisplayControl follows them; at most kSpuMaxSequences.
constexpr uint32_t kSpuMaxSequences = 64;
struct SpuSequenceList {
    uint32_t count;
    uint32_t offsets[kSpuMaxSequences];
    uint16_t delays[kSpuMaxSequences];
    bool stops;  // some sequence holds a stop of display
};
SpuSequenceList listDisplaySequences(const uint8_t* unit, uint32_t size);

// A sequence's delay as reference time (100 ns units).
constexpr int64_t spuDelayTime(uint32_t delay) { return int64_t(delay) * 1024 * 10'000'000 / 90'000; }

struct SpuSequenceResult {
    uint32_t topOffset, bottomOffset;  // from SET_DSPXA, 0 without one
    bool colourSet;
    bool fieldsSet;  // a SET_DSPXA was carried out
    bool started;    // a start of display (forced or not) was carried out
    bool stopped;    // a stop of display was carried out
    bool complete;   // false: a command was cut off by the unit's end
};

// Carries out the commands of the one sequence at `offset`.
SpuSequenceResult runDisplaySequence(const uint8_t* unit, uint32_t size, uint32_t offset, SpuControl& control);

// The picture the run list is made for. rowPitchInPixels 0 means no output
// format yet.
struct SpuPictureLayout {
    uint32_t rowPitchInPixels;
    int32_t pictureHeight;
};

// Decodes the two fields' run-length data, top [top, bottom) and bottom
// [bottom, end), into `runs` over the area. At most the list's capacity is
// appended; the runs so far are kept when a unit has more.
void decodeSpuBitmap(const uint8_t* unit, uint32_t top, uint32_t bottom, uint32_t end, const SpuControl& area,
                     const SpuPictureLayout& layout, SpuRunList& runs);

struct SpuUnitResult {
    bool colourSet;
    bool bitmapDecoded;
};

// The whole unit: the command walk, then the bitmap when the field offsets
// are sound (top non-zero, bottom above top and below the sequence table)
// and an output format is known; otherwise the run list stays as it was.
SpuUnitResult applySpuUnit(const uint8_t* unit, uint32_t size, SpuControl& control, const SpuPictureLayout& layout,
                           SpuRunList& runs);

// One sequence of the unit (at `offset`), then the bitmap when that
// sequence set sound field offsets, by the same rules.
SpuUnitResult applySpuSequence(const uint8_t* unit, uint32_t size, uint32_t offset, SpuControl& control,
                               const SpuPictureLayout& layout, SpuRunList& runs, SpuSequenceResult& sequence);

}  // namespace vfilter
