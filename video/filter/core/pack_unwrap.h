// Finding the video payload inside a DVD pack.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfilter {

struct PackPayload {
    bool found;
    size_t offset;  // from the start of the sample
    size_t length;
};

constexpr size_t kMinimumPackBytes = 260;
constexpr size_t kStartCodeSearchEnd = 256;  // start code offsets 0 to 255

// The payload of the video PES packet (00 00 01 E0) whose start code lies in
// the first 256 bytes. Packs shorter than 260 bytes, packs without the start
// code, and packs whose PES header would reach past the sample's end give
// nothing.
PackPayload unwrapDvdPack(const uint8_t* data, size_t length);

}  // namespace vfilter
