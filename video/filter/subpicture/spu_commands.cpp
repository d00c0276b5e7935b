/*
 * Carries out the display control commands of a DVD subpicture unit and decides when its bitmap is
 * decoded. Bytes 2-3 of the unit give the offset of the first sequence. Each sequence holds a
 * two-byte delay, the two-byte offset of the next sequence, then commands up to 0xFF. followChain
 * walks that chain for walkDisplayControl and listDisplaySequences. runDisplaySequence applies one
 * sequence to the SpuControl kept between units. applySpuUnit and applySpuSequence then pass the
 * field offsets to decodeWhenSound.
 */
#include <bitset>

#include "video/filter/subpicture/spu_unit.h"

namespace vfilter {

namespace {

// Argument bytes of commands 0 to 6.
constexpr uint32_t kArgumentBytes[7] = {0, 0, 0, 2, 2, 6, 4};

// Big-endian: the bytes 0x01 0x2C give 300.
uint32_t word(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

// The first byte's high nibble goes to entry 3, so the bytes 0x32 0x10 give {0, 1, 2, 3}.
void setNibbles(const uint8_t* a, uint8_t (&out)[4]) {
    out[3] = a[0] >> 4, out[2] = a[0] & 15, out[1] = a[1] >> 4, out[0] = a[1] & 15;
}

void setNibbles(const uint8_t* a, uint32_t (&out)[4]) {
    out[3] = a[0] >> 4, out[2] = a[0] & 15, out[1] = a[1] >> 4, out[0] = a[1] & 15;
}

}  // namespace

// Commands start at d + 4, past the delay and the next-sequence offset. The loop ends at 0xFF, at
// a command above 6 or at `size`, and each of these still counts as complete.
SpuSequenceResult runDisplaySequence(const uint8_t* unit, uint32_t size, uint32_t d, SpuControl& c) {
    SpuSequenceResult r{0, 0, false, false, false, false, true};
    for (uint32_t i = d + 4; i < size && unit[i] != 0xFF;) {
        const uint8_t command = unit[i];
        if (command > 6) break;
        const uint32_t args = kArgumentBytes[command];
        // A cut-off command returns incomplete, and the commands before it have already changed
        // `c`. For example, command 5 at size - 4 needs bytes up to i + 7.
        if (i + 1 + args > size) {
            r.complete = false;
            return r;
        }
        const uint8_t* a = unit + i + 1;
        switch (command) {
            case 0:
            case 1:
                c.displayOn = true;
                // Command 0 is the forced start and command 1 the normal one. Both turn the
                // display on.
                c.forced = command == 0;
                r.started = true;
                break;
            case 2:
                c.displayOn = false;
                r.stopped = true;
                break;
            case 3:
                setNibbles(a, c.colourIndex);
                r.colourSet = true;
                break;
            case 4: setNibbles(a, c.contrast); break;
            case 5:
                // Two 12-bit values are packed into three bytes. For example, 00 02 CF gives X1 =
                // 0 and X2 = 0x2CF = 719.
                c.areaX1 = int32_t(a[0]) << 4 | a[1] >> 4;
                c.areaX2 = int32_t(a[1] & 15) << 8 | a[2];
                c.areaY1 = int32_t(a[3]) << 4 | a[4] >> 4;
                c.areaY2 = int32_t(a[4] & 15) << 8 | a[5];
                break;
            case 6:
                // Both field offsets are counted from the start of the unit.
                r.topOffset = word(a);
                r.bottomOffset = word(a + 2);
                r.fieldsSet = true;
                break;
        }
        i += 1 + args;
    }
    return r;
}

namespace {

// Follows the chain of sequences, calling visit(offset) for each until it
// returns false.
template <class Visit>
uint32_t followChain(const uint8_t* unit, uint32_t size, Visit visit) {
    // Returns the number of sequences visited. A sequence is visited only if its 4-byte header
    // lies inside `size`, so reading the next offset at d + 2 stays in bounds. The check d <
    // kSpuBufferBytes keeps the bitset index in range.
    uint32_t walked = 0;
    if (size < 4) return walked;
    // A chain that loops ends at the first sequence it would walk again.
    std::bitset<kSpuBufferBytes> seen;
    uint32_t d = word(unit + 2);
    while (d + 4 <= size && d < kSpuBufferBytes && !seen[d]) {
        seen[d] = true;
        ++walked;
        if (!visit(d)) break;
        const uint32_t next = word(unit + d + 2);
        // A sequence that points to itself is the last one.
        if (next == d) break;
        d = next;
    }
    return walked;
}

}  // namespace

// Returns zeros for a unit under 4 bytes. colourSet is true if any sequence set colours. The field
// offsets come from the last sequence that carried command 6.
SpuWalkResult walkDisplayControl(const uint8_t* unit, uint32_t size, SpuControl& c) {
    SpuWalkResult r{};
    if (size < 4) return r;
    r.dcsqTable = word(unit + 2);
    r.sequences = followChain(unit, size, [&](uint32_t d) {
        const SpuSequenceResult s = runDisplaySequence(unit, size, d, c);
        r.colourSet = r.colourSet || s.colourSet;
        if (s.fieldsSet) r.topOffset = s.topOffset, r.bottomOffset = s.bottomOffset;
        // A command whose bytes are not all there ends the walk.
        return s.complete;
    });
    return r;
}

// Each sequence is run against a scratch control, so the real display state is not changed. The
// sequence is run only to learn whether it stops the display and whether its commands are
// complete.
SpuSequenceList listDisplaySequences(const uint8_t* unit, uint32_t size) {
    SpuSequenceList list{};
    followChain(unit, size, [&](uint32_t d) {
        // Once 64 sequences are listed, the walk ends and the remaining sequences are not listed.
        if (list.count == kSpuMaxSequences) return false;
        list.offsets[list.count] = d;
        list.delays[list.count] = uint16_t(word(unit + d));
        ++list.count;
        SpuControl scratch{};
        const SpuSequenceResult s = runDisplaySequence(unit, size, d, scratch);
        list.stops = list.stops || s.stopped;
        return s.complete;
    });
    return list;
}

namespace {

// Example: top 4, bottom 100 and table 200 are sound. top 0, or bottom at or beyond the table,
// leaves the runs as they were.
bool decodeWhenSound(const uint8_t* unit, uint32_t size, uint32_t table, uint32_t top, uint32_t bottom,
                     const SpuControl& control, const SpuPictureLayout& layout, SpuRunList& runs) {
    const bool fieldsSound = top != 0 && bottom > top && bottom < table;
    // Without a row length the positions cannot be formed: the previous
    // list stays until a unit arrives with an output format known.
    if (!fieldsSound || layout.rowPitchInPixels == 0) return false;
    // The field data never reaches past the unit.
    const uint32_t end = table < size ? table : size;
    decodeSpuBitmap(unit, top, bottom, end, control, layout, runs);
    return true;
}

}  // namespace

// The walk changes `control` even when the bitmap is not decoded.
SpuUnitResult applySpuUnit(const uint8_t* unit, uint32_t size, SpuControl& control, const SpuPictureLayout& layout,
                           SpuRunList& runs) {
    const SpuWalkResult walk = walkDisplayControl(unit, size, control);
    return SpuUnitResult{walk.colourSet, decodeWhenSound(unit, size, walk.dcsqTable, walk.topOffset, walk.bottomOffset,
                                                         control, layout, runs)};
}

// The sequence table offset is read from bytes 2-3 only when the unit has them. A shorter unit
// reports no bitmap.
SpuUnitResult applySpuSequence(const uint8_t* unit, uint32_t size, uint32_t offset, SpuControl& control,
                               const SpuPictureLayout& layout, SpuRunList& runs, SpuSequenceResult& sequence) {
    sequence = runDisplaySequence(unit, size, offset, control);
    SpuUnitResult result{sequence.colourSet, false};
    if (sequence.fieldsSet && size >= 4)
        result.bitmapDecoded = decodeWhenSound(unit, size, word(unit + 2), sequence.topOffset, sequence.bottomOffset,
                                               control, layout, runs);
    return result;
}

}  // namespace vfilter
