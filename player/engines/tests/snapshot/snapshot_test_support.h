#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "snapshot_fakes.h"

// A path in the test's temporary folder.
std::string snapshotTestPath(const char* name);
bool fileExists(const std::string& path);
std::vector<uint8_t> readFileBytes(const std::string& path);
uint32_t readLe32(const uint8_t* p);

// A renderer's packed image: a 40-byte (or larger) information header, the
// three masks for bit fields, then width x height pixels of bits / 8 bytes.
std::vector<uint8_t> packedRendererImage(uint32_t headerSize, uint16_t bits, uint32_t compression, int32_t width,
                                         int32_t height);

// The pixels of a snapshot of a frame with rows the picture width apart, by
// the snapshot's formula written out pixel by pixel, bottom row first.
std::vector<uint8_t> expectedSnapshotPixels(const std::vector<uint8_t>& y, const std::vector<uint8_t>& cb,
                                            const std::vector<uint8_t>& cr, int width, int height);
inline std::vector<uint8_t> expectedSnapshotPixels(const FakeDecoder& d) {
    return expectedSnapshotPixels(d.y, d.cb, d.cr, d.width, d.height);
}
