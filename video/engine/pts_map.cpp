// The presentation-time map's push and look-up.
#include "video/engine/pts_map.h"

#include <algorithm>

#include "video/engine/bitstream_ring.h"

namespace mpeg2 {

PtsMap ptsMap;

void pushPts(uint32_t bytePosition, const ReferenceTime* time) {
    ptsMap.entries[ptsMap.writeIndex] = {bytePosition, *time};
    ptsMap.writeIndex = (ptsMap.writeIndex + 1) % kPtsSlots;
    if (ptsMap.writeIndex == ptsMap.readIndex) ptsMap.readIndex = (ptsMap.readIndex + 1) % kPtsSlots;
}

int findPts(ReferenceTime* time) {
    // Plain numbers, no regard to the wrap: an entry from before the wrap
    // does not match a read position after it.
    uint32_t target = std::max(bitstreamRing.readPosition / 8, kPtsWindowBytes);
    for (uint32_t i = ptsMap.readIndex; i != ptsMap.writeIndex; i = (i + 1) % kPtsSlots) {
        uint32_t position = ptsMap.entries[i].bytePosition;
        if (position + kPtsWindowBytes >= target && position <= target + kPtsWindowBytes) {
            *time = ptsMap.entries[i].time;
            ptsMap.readIndex = (i + 1) % kPtsSlots;
            return 1;
        }
    }
    return 0;
}

int findPictureTime(ReferenceTime* time) {
    const uint32_t start = ptsMap.pictureStart;
    uint32_t i = ptsMap.readIndex;
    bool found = false;
    ReferenceTime match = 0;
    for (; i != ptsMap.writeIndex; i = (i + 1) % kPtsSlots) {
        // How far the entry lies before the start code. Entries later in the
        // stream come out as more than half the ring, as long as less than
        // half the ring is queued: so on the streaming road, which decodes
        // at a DVD's full VBV buffer (229,376 bytes). A stream with a larger
        // buffer may queue more; its farthest entries then read as stale
        // and go, and their pictures run on from the frames before.
        const uint32_t before = (start + kRingBytes - ptsMap.entries[i].bytePosition) % kRingBytes;
        if (before >= kRingBytes / 2) break;
        // Older ones belong to payloads before this picture's; a newer one
        // that is still before the start code wins.
        if (before <= kPtsWindowBytes) {
            found = true;
            match = ptsMap.entries[i].time;
        }
    }
    ptsMap.readIndex = i;
    if (found) *time = match;
    return found ? 1 : 0;
}

}  // namespace mpeg2
