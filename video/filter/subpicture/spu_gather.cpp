/*
 * Appends pack payloads to one fixed buffer until the unit's big-endian size in bytes 0-1 is
 * reached.
 */
#include <cstring>

#include "video/filter/subpicture/spu_unit.h"

namespace vfilter {

uint32_t gatheredUnitSize(const SpuGather& g) {
    // With fewer than two bytes, the size is taken as one above the buffer, so the result stays
    // Waiting.
    return g.length >= 2 ? uint32_t(g.buffer[0]) << 8 | g.buffer[1] : kSpuBufferBytes + 1;
}

SpuGatherResult gatherSpuPayload(SpuGather& g, const uint8_t* payload, size_t length) {
    if (length > kSpuBufferBytes - g.length) {
        g.length = 0;
        return SpuGatherResult::Dropped;
    }
    if (length) std::memcpy(g.buffer + g.length, payload, length);
    g.length += static_cast<uint32_t>(length);
    return gatheredUnitSize(g) <= g.length ? SpuGatherResult::Complete : SpuGatherResult::Waiting;
}

}  // namespace vfilter
