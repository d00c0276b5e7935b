// Blending one run of subpicture pixels of one colour into an output frame,
// with the DVD's 16-step contrast k: 0 leaves the frame, 15 writes the colour,
// 1..14 give (colour * k + old * (16 - k)) >> 4 for each colour component.
// Unchecked: the caller has bounded the run to the frame buffer.
//
// The plain blenders read the colour fields below; the MMX and SSE2 ones read
// only the tables that prepareSpuBlend fills for one output format, so a state
// handed to them must have been prepared for the format they draw.
#pragma once

#include <cstdint>

#include "video/filter/converters/spu_colours.h"

namespace vfilter {

// 48 is a multiple of both byte periods (4 for YUY2 pairs and RGB32, 3 for
// RGB24), so a table position wraps by subtracting it; the tables run on
// for three 16-byte reads from any position of the first period.
constexpr uint32_t kSpuPatternPeriod = 48;
constexpr uint32_t kSpuPatternTable = 2 * kSpuPatternPeriod;

// One run's colour in every output format and its contrast.
struct SpuBlendState {
    int32_t k;  // 0..15
    int32_t luma, chroma2, chroma3;
    int32_t blue, green, red;
    uint32_t word565, word555;
    // YUY2: whether the run's first pixel is the first of its pair (it then
    // takes chroma2, the next chroma3, and so on).
    bool startsPair;
    // The run's pixels laid out as bytes of the format (YUY2 from the first
    // pixel of a pair, RGB32 with a zero fourth byte), repeating every
    // kSpuPatternPeriod bytes: what k = 15 writes, and
    // for k = 1..14 colour * k and the old byte's weight 16 - k (16 for the
    // RGB32 fourth byte, which a blend keeps). The 16-bit formats need none.
    uint8_t fillBytes[kSpuPatternTable];
    uint16_t addWords[kSpuPatternTable];
    uint16_t weightWords[kSpuPatternTable];
};

SpuBlendState spuBlendState(const SpuColourSet& set, uint32_t pixelValue, uint32_t contrast, bool startsPair);

// Fills the tables of `s` from its colour fields and contrast for an output
// format (0..4); any other format leaves them alone.
void prepareSpuBlend(SpuBlendState& s, int32_t outputFormat);

using SpuBlender = void (*)(uint8_t* address, int32_t count, const SpuBlendState& s);

void blendSpuRunYuy2(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb32(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb24(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb565(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb555(uint8_t* address, int32_t count, const SpuBlendState& s);

// The plain blender of an output format (0..4), or null for any other.
SpuBlender spuBlender(int32_t outputFormat);

// The blender for a processor level: below 0 (no MMX) the plain one, 0 to 2
// the MMX one, 3 and above the SSE2 one; all give the same bytes. The MMX and
// SSE2 blenders need a prepared state and leave the packed state clear.
SpuBlender spuBlender(int32_t outputFormat, int cpuLevel);

// Plain per-component statements of the same results, one pixel at a time;
// the blenders above are held to them.
void referenceBlendSpuRun(int32_t outputFormat, uint8_t* address, int32_t count, const SpuBlendState& s);

}  // namespace vfilter
