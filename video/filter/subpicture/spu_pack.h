// Finding the subpicture data inside a DVD pack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfilter {

struct SpuPayload {
    bool found;
    size_t offset;  // from the start of the sample
    size_t length;
};

constexpr size_t kSpuMinimumPackBytes = 260;
constexpr size_t kSpuStartCodeSearchEnd = 256;  // start code offsets 0 to 255

// The payload of the private-stream-1 PES packet (00 00 01 BD) whose start
// code lies in the first 256 bytes, after its header and substream byte.
// Packs shorter than 260 bytes, packs without the start code, and packs whose
// payload would start beyond their end give nothing. The payload ends with
// the packet (its length field) when the packet ends inside the sample, so a
// padding packet behind it is not taken for subpicture data.
SpuPayload findSubpicturePayload(const uint8_t* data, size_t length);

}  // namespace vfilter
