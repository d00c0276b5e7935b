// Runs the chosen converter over one decoded frame into one output buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/output_geometry.h"

namespace vfilter {

// A decoded frame as the engine holds it: luma rows codedWidth bytes apart,
// chroma half as wide and half as high.
struct DecodedFrame {
    const uint8_t* y;
    const uint8_t* cb;
    const uint8_t* cr;
    uint32_t codedWidth;
    uint32_t codedHeight;
};

struct ConvertedArea {
    uint32_t width;
    uint32_t height;
};

// Converts the part of the W x H picture that the frame holds and the buffer
// can take: never more columns or rows than the frame was decoded with, and
// never a byte outside [buffer, buffer + bufferSize). Rows are the stride plus
// the stride adjust apart, both ways up; a flipped picture has its first row
// in the last buffer row the picture reaches. The width is trimmed to the
// converter's step. Returns what was converted (0 x 0 when nothing could be:
// no converter, an output type whose pixel size is not the converter's, or
// too little frame or buffer).
ConvertedArea convertFrame(const OutputGeometry& g, const PictureAdjustConstants& adjust, const DecodedFrame& frame,
                           int32_t pictureWidth, int32_t pictureHeight, int32_t strideAdjust, uint8_t* buffer,
                           size_t bufferSize);

}  // namespace vfilter
