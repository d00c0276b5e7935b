// Where the AC-3 bytes of one DVD pack lie: private stream 1, substreams
// 0x80 to 0x87.
#pragma once

#include <cstdint>
#include <optional>

namespace audiofilter {

struct PackPayload {
    uint32_t offset;  // first AC-3 byte, after the four-byte substream header
    uint32_t length;  // up to the end of the PES packet (or of the sample)
};

// Packs shorter than this are not taken.
constexpr uint32_t kMinPackBytes = 260;

// The AC-3 payload of a pack, or none for a pack to drop: too short, no
// 00 00 01 BD start code in its first 256 bytes, a substream other than
// AC-3, or headers that would end past the packet or the sample.
std::optional<PackPayload> findAc3Payload(const uint8_t* pack, uint32_t length);

}  // namespace audiofilter
