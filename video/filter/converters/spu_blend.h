// Blending one run of subpicture pixels of one colour into an output frame,
// with the DVD's 16-step contrast k: 0 leaves the frame, 15 writes the colour,
// 1..14 give (colour * k + old * (16 - k)) >> 4 for each colour component.
// Unchecked: the caller has bounded the run to the frame buffer.
#pragma once

#include <cstdint>

#include "video/filter/converters/spu_colours.h"

namespace vfilter {

// One run's colour in every output format and its contrast.
struct SpuBlendState {
    int32_t k;  // 0..15
    int32_t luma, chroma2, chroma3;
    int32_t blue, green, red;
    uint32_t word565, word555;
    // YUY2: whether the run's first pixel is the first of its pair (it then
    // takes chroma2, the next chroma3, and so on).
    bool startsPair;
};

SpuBlendState spuBlendState(const SpuColourSet& set, uint32_t pixelValue, uint32_t contrast, bool startsPair);

using SpuBlender = void (*)(uint8_t* address, int32_t count, const SpuBlendState& s);

void blendSpuRunYuy2(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb32(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb24(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb565(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb555(uint8_t* address, int32_t count, const SpuBlendState& s);

// The blender of an output format (0..4), or null for any other.
SpuBlender spuBlender(int32_t outputFormat);

// Plain per-component statements of the same results, one pixel at a time;
// the blenders above are held to them.
void referenceBlendSpuRun(int32_t outputFormat, uint8_t* address, int32_t count, const SpuBlendState& s);

}  // namespace vfilter
