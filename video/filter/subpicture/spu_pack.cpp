#include "video/filter/subpicture/spu_pack.h"

namespace vfilter {

SpuPayload findSubpicturePayload(const uint8_t* data, size_t length) {
    const SpuPayload none{false, 0, 0};
    if (!data || length < kSpuMinimumPackBytes) return none;
    for (size_t at = 0; at < kSpuStartCodeSearchEnd; ++at) {
        if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1 || data[at + 3] != 0xBD) continue;
        // A start code near offset 255 of a short sample leaves the packet
        // header (length and header-length bytes) outside the sample.
        if (at + 9 > length) return none;
        const size_t start = at + 10 + data[at + 8];
        if (start > length) return none;
        size_t stop = length;
        const size_t packetLength = size_t(data[at + 4]) << 8 | data[at + 5];
        if (packetLength != 0 && at + 6 + packetLength < stop) stop = at + 6 + packetLength;
        if (stop < start) stop = start;
        return SpuPayload{true, start, stop - start};
    }
    return none;
}

}  // namespace vfilter
