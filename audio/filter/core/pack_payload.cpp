/*
 * Finds the AC-3 payload of a DVD pack by scanning for the private stream 1 start code, reading
 * its PES length and header data length, and checking the substream id.
 */
#include "audio/filter/core/pack_payload.h"

#include <algorithm>

namespace audiofilter {
namespace {

constexpr uint32_t kStartCodeSearch = 256;
constexpr uint8_t kPrivateStream1 = 0xBD;

}  // namespace

std::optional<PackPayload> findAc3Payload(const uint8_t* pack, uint32_t length) {
    if (length < kMinPackBytes) return std::nullopt;
    uint32_t s = 0;
    for (; s < kStartCodeSearch; ++s) {
        // At s = 255 the check reads up to byte 258, inside the 260 bytes any accepted pack has.
        if (pack[s] == 0 && pack[s + 1] == 0 && pack[s + 2] == 1 && pack[s + 3] == kPrivateStream1) break;
    }
    if (s == kStartCodeSearch) return std::nullopt;
    // s + 8 < 264 <= length: the fixed header bytes lie inside any pack taken.
    const uint32_t packetEnd = std::min<uint32_t>(length, s + 6 + ((pack[s + 4] << 8) | pack[s + 5]));
    const uint32_t substream = s + 9 + pack[s + 8];
    const uint32_t payload = substream + 4;
    if (payload > packetEnd) return std::nullopt;
    if (pack[substream] < 0x80 || pack[substream] > 0x87) return std::nullopt;
    return PackPayload{payload, packetEnd - payload};
}

}  // namespace audiofilter
