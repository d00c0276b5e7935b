// The portable half of the snapshot writer: the decoder's 4:2:0 frame turned
// into the pixels of a 24-bit bottom-up BMP, the headers of both kinds of
// snapshot file, and the file written whole or not at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "video/filter/converters/converter_state.h"

namespace snapshot {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
constexpr size_t kDecoderBmpHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// A decoded frame as the decoder hands it out: each plane with its row pitch
// and the number of bytes behind its pointer, so nothing past it is read.
struct SourceFrame {
    const uint8_t* y;
    const uint8_t* cb;
    const uint8_t* cr;
    int32_t width;
    int32_t height;
    uint32_t lumaPitch;
    uint32_t chromaPitch;
    size_t lumaBytes;
    size_t chromaBytes;  // of each chroma plane
};

// True when the converter can take a picture of this size: a width that is a
// positive multiple of 8, an even height of at least 4, and a file whose size
// still fits its 32-bit field.
bool canConvertPicture(int32_t width, int32_t height);

// 3 x width x height: the pixel bytes of the file; 0 when the size is refused.
size_t rgb24ImageBytes(int32_t width, int32_t height);

// Converts the frame into `image` (rgb24ImageBytes bytes), bottom picture row
// first, each pixel blue, green, red. Checks the size, the pitches and the
// plane lengths first and converts nothing (false) when any of them would
// make the converter read or write outside them. `routine` is the converter:
// the MMX one unless a test names another.
bool convertToBottomUpRgb24(const SourceFrame& frame, uint8_t* image, size_t imageBytes,
                            vfilter::ConverterRoutine routine = nullptr);

// The 14-byte file header and the 40-byte information header of a snapshot
// from the decoder's frame (the size must pass canConvertPicture).
std::array<uint8_t, kDecoderBmpHeaderBytes> decoderFrameBmpHeaders(int32_t width, int32_t height);

// The file header for a renderer's packed image (information header, masks or
// colour table, pixels) of `size` bytes. False, with nothing written, for a
// compression other than BI_RGB or BI_BITFIELDS, or an image too short for
// the header, masks and colour table it describes.
bool currentImageFileHeader(const uint8_t* packed, size_t size, std::array<uint8_t, kFileHeaderBytes>* header);

// The length of a packed image that sits at the start of `available` bytes,
// from its own header: header, masks, colour table and pixels (the image
// size field, or the rows padded to 4 bytes). False when the header is
// unusable or the image would run past the bytes available.
bool packedImageLength(const uint8_t* packed, size_t available, size_t* length);

// One piece of a file to write.
struct FilePiece {
    const void* data;
    size_t bytes;
};

// Creates or truncates the file and writes the pieces in order. Any failure,
// the final flush and close included, removes what was written: the result is
// false and no partial file is left.
bool writeWholeFile(const char* path, const FilePiece* pieces, size_t count);

}  // namespace snapshot
