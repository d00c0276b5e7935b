// Internal to the blender choice: the MMX and SSE2 blenders, one per output
// format, each bit for bit the plain blender's result.
#pragma once

#include "video/filter/converters/spu_blend.h"
#include "video/filter/converters/spu_composite.h"

namespace vfilter {

void blendSpuRunYuy2Mmx(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb32Mmx(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb24Mmx(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb565Mmx(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb555Mmx(uint8_t* address, int32_t count, const SpuBlendState& s);

void blendSpuRunYuy2Sse2(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb32Sse2(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb24Sse2(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb565Sse2(uint8_t* address, int32_t count, const SpuBlendState& s);
void blendSpuRunRgb555Sse2(uint8_t* address, int32_t count, const SpuBlendState& s);

// The run-list walk of drawSpuRuns with the level's blenders inlined, for
// the target's format; states[0..7] prepared for it. Leaves the packed state
// clear.
void drawSpuRunsMmx(const SpuRunList& runs, const SpuHighlight& highlight, SpuBlendState* states,
                    const SpuFrameTarget& target, int32_t rowPixels);
void drawSpuRunsSse2(const SpuRunList& runs, const SpuHighlight& highlight, SpuBlendState* states,
                     const SpuFrameTarget& target, int32_t rowPixels);

}  // namespace vfilter
