#include "platform/line21_decoder/core/caption_packet.h"

namespace line21 {

std::vector<BytePair> fieldOnePairs(const uint8_t* data, size_t size) {
    std::vector<BytePair> pairs;
    if (!data) return pairs;
    size_t at = 0;
    if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xB2) at = 4;
    if (size - at < 5 || data[at] != 'C' || data[at + 1] != 'C' || data[at + 2] != 0x01 || data[at + 3] != 0xF8)
        return pairs;
    const uint8_t flags = data[at + 4];
    at += 5;
    // Bits 5..1: frames that follow, two fields each; bit 0: one extra field.
    const size_t fields = size_t((flags >> 1) & 0x1F) * 2 + (flags & 1);
    for (size_t i = 0; i < fields && size - at >= 3; ++i, at += 3) {
        // A marker of all ones in its top seven bits; bit 0 set for field 1.
        const uint8_t marker = data[at];
        if ((marker & 0xFE) != 0xFE) break;
        if (marker & 1) pairs.push_back({data[at + 1], data[at + 2]});
    }
    return pairs;
}

}  // namespace line21
