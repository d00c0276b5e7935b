// The records every output converter reads, and the table the converters are
// chosen from. A converter takes one whole decoded 4:2:0 frame and writes it,
// packed, into an output buffer; it checks nothing (see convert_frame.h for
// the caller that bounds the picture to the frame and the buffer).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfilter {

// One frame's source planes and destination, filled once per delivered frame.
struct ConverterFrameState {
    const uint8_t* yPlane;   // `height` rows of 2 * chromaWidth bytes, lumaPitch apart
    const uint8_t* cbPlane;  // height / 2 rows of chromaWidth bytes, chromaPitch apart
    const uint8_t* crPlane;  // as cbPlane
    uint8_t* destination;    // first byte of the first picture row
    uint32_t chromaWidth;    // half the number of pixels written per row
    int32_t rowStep;         // added after a row, counted from the byte behind its last pixel
    uint32_t height;         // picture rows
    // The engine's frame stores are codedWidth bytes per luma row even when
    // the picture shown is narrower, so the source rows carry their own pitch.
    uint32_t lumaPitch;
    uint32_t chromaPitch;
};

// Brightness and contrast, broadcast once per setting change so the
// per-pixel loops never look at the settings themselves.
struct PictureAdjustConstants {
    bool brightnessActive;  // brightness != 0
    bool contrastActive;    // contrast != 128
    alignas(8) int16_t brightnessWords[4];
    alignas(8) int8_t brightnessBytes[8];
    alignas(8) uint16_t contrastWords[4];
};

using ConverterRoutine = void (*)(const ConverterFrameState&, const PictureAdjustConstants&);

// Rows follow the output format, entries the row treatment and adjustment.
enum OutputFormatIndex : int {
    kOutputYuy2 = 0,
    kOutputRgb32 = 1,
    kOutputRgb24 = 2,
    kOutputRgb565 = 3,
    kOutputRgb555 = 4,
};
constexpr int kOutputFormatCount = 5;
constexpr int kConverterEntryCount = 12;

// entry = 4 * group + (1 if brightness active) + (2 if contrast active);
// group 0 keeps the rows, 1 blends them with the rounded average, 2 with the
// halves-and-one average.
enum ConverterGroup : int {
    kGroupNoBlend = 0,
    kGroupBlendRounded = 1,
    kGroupBlendHalves = 2,
};

struct OutputConverterTable {
    ConverterRoutine rows[kOutputFormatCount][kConverterEntryCount];
};

// Bytes per output pixel for each row of the table.
constexpr uint32_t kFormatBytesPerPixel[kOutputFormatCount] = {2, 4, 3, 2, 2};
// The converters step over a row in units of this many pixels; a picture
// width must be a non-zero multiple of it.
constexpr uint32_t kFormatPixelStep[kOutputFormatCount] = {16, 8, 8, 8, 8};

}  // namespace vfilter
