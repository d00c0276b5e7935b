#include <bitset>

#include "video/filter/subpicture/spu_unit.h"

namespace vfilter {

namespace {

// Argument bytes of commands 0 to 6.
constexpr uint32_t kArgumentBytes[7] = {0, 0, 0, 2, 2, 6, 4};

uint32_t word(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

void setNibbles(const uint8_t* a, uint8_t (&out)[4]) {
    out[3] = a[0] >> 4, out[2] = a[0] & 15, out[1] = a[1] >> 4, out[0] = a[1] & 15;
}

void setNibbles(const uint8_t* a, uint32_t (&out)[4]) {
    out[3] = a[0] >> 4, out[2] = a[0] & 15, out[1] = a[1] >> 4, out[0] = a[1] & 15;
}

}  // namespace

SpuWalkResult walkDisplayControl(const uint8_t* unit, uint32_t size, SpuControl& c) {
    SpuWalkResult r{};
    if (size < 4) return r;
    r.dcsqTable = word(unit + 2);
    // A chain that loops ends at the first sequence it would walk again.
    std::bitset<kSpuBufferBytes> walked;
    uint32_t d = r.dcsqTable;
    while (d + 4 <= size && d < kSpuBufferBytes && !walked[d]) {
        walked[d] = true;
        ++r.sequences;
        for (uint32_t i = d + 4; i < size && unit[i] != 0xFF;) {
            const uint8_t command = unit[i];
            if (command > 6) break;
            const uint32_t args = kArgumentBytes[command];
            // A command whose bytes are not all there ends the walk.
            if (i + 1 + args > size) return r;
            const uint8_t* a = unit + i + 1;
            switch (command) {
                case 0:
                case 1: c.displayOn = true; break;
                case 2: break;
                case 3:
                    setNibbles(a, c.colourIndex);
                    r.colourSet = true;
                    break;
                case 4: setNibbles(a, c.contrast); break;
                case 5:
                    c.areaX1 = int32_t(a[0]) << 4 | a[1] >> 4;
                    c.areaX2 = int32_t(a[1] & 15) << 8 | a[2];
                    c.areaY1 = int32_t(a[3]) << 4 | a[4] >> 4;
                    c.areaY2 = int32_t(a[4] & 15) << 8 | a[5];
                    break;
                case 6:
                    r.topOffset = word(a);
                    r.bottomOffset = word(a + 2);
                    break;
            }
            i += 1 + args;
        }
        const uint32_t next = word(unit + d + 2);
        if (next == d) break;
        d = next;
    }
    return r;
}

SpuUnitResult applySpuUnit(const uint8_t* unit, uint32_t size, SpuControl& control, const SpuPictureLayout& layout,
                           SpuRunList& runs) {
    const SpuWalkResult walk = walkDisplayControl(unit, size, control);
    SpuUnitResult result{walk.colourSet, false};
    const bool fieldsSound =
        walk.topOffset != 0 && walk.bottomOffset > walk.topOffset && walk.bottomOffset < walk.dcsqTable;
    // Without a row length the positions cannot be formed: the previous
    // list stays until a unit arrives with an output format known.
    if (!fieldsSound || layout.rowPitchInPixels == 0) return result;
    // The field data never reaches past the unit.
    const uint32_t end = walk.dcsqTable < size ? walk.dcsqTable : size;
    decodeSpuBitmap(unit, walk.topOffset, walk.bottomOffset, end, control, layout, runs);
    result.bitmapDecoded = true;
    return result;
}

}  // namespace vfilter
