// Plain-integer statement of every converter result. The packed kernels are
// held to these bit for bit; the table here is also a working (slow) set of
// converters.
#pragma once

#include <cstdint>

#include "video/filter/converters/converter_state.h"

namespace vfilter {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// (a + b + 1) / 2: line blending on processors with the byte-average instruction.
uint8_t blendAvgExt(uint8_t a, uint8_t b);
// a / 2 + b / 2 + 1: line blending with plain MMX.
uint8_t blendAvgMmx(uint8_t a, uint8_t b);

// Luma after the adjustment an entry applies; brightness -128..127, contrast 0..255.
uint8_t referenceAdjustLuma(uint8_t y, bool applyBrightness, bool applyContrast, int brightness, int contrast);

Rgb referenceYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr);
uint16_t referencePackRgb565(Rgb c);
uint16_t referencePackRgb555(Rgb c);

const OutputConverterTable& referenceConverterTable();

}  // namespace vfilter
