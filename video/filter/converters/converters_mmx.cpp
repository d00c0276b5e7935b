// The converters that need MMX only: no blending and the halves-and-one line
// average. Also the rounded average built from logic operations, which stands
// in for the byte-average entries on processors without that instruction.
#include "video/filter/converters/converter_kernels.h"
#include "video/filter/converters/converter_routines.h"
#include "video/filter/converters/converters_packed_body.h"

namespace vfilter {

using packed::BlendAvgMmx;

// Every wrapper here instantiates convertPicture with the output row, BlendAvgMmx, then three
// flags: blend, brightness, contrast; the flags match the entry the routine fills, so entry 0
// passes all three false.
void yuv420ToYuy2(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, false, false, false>(frame, adjust);
}
// Brightness flag only: entry 1, picked when brightnessActive is set and contrastActive is not.
void yuv420ToYuy2Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, false, true, false>(frame, adjust);
}
// Contrast flag only: entry 2, for contrast values other than 128 with zero brightness.
void yuv420ToYuy2Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, false, false, true>(frame, adjust);
}
// Both flags: entry 3, the last of the kept-row group.
void yuv420ToYuy2BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, false, true, true>(frame, adjust);
}
// Blend flag set: entries 8 to 11, reached by blending at any cpuLevel other than 2 and 3,
// including levels 0 and 1, where no byte-average instruction exists.
void yuv420ToYuy2BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, true, false, false>(frame, adjust);
}
// Entry 9: blending with brightness only.
void yuv420ToYuy2BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, true, true, false>(frame, adjust);
}
// Entry 10: blending with contrast only.
void yuv420ToYuy2BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, true, false, true>(frame, adjust);
}
// Entry 11, the last of each row: blending with both adjustments.
void yuv420ToYuy2BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgMmx, true, true, true>(frame, adjust);
}

// RGB32 row: same flag pattern as YUY2, but the routine packs four bytes per pixel and steps eight
// pixels at a time.
void yuv420ToRgb32(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, false, false, false>(frame, adjust);
}
// Entry 1 of row 1, brightness without contrast.
void yuv420ToRgb32Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, false, true, false>(frame, adjust);
}
void yuv420ToRgb32Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, false, false, true>(frame, adjust);
}
void yuv420ToRgb32BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, false, true, true>(frame, adjust);
}
// BlendAvgMmx appears in blended and unblended wrappers alike; only the blend flag tells the two
// groups apart.
void yuv420ToRgb32BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, true, false, false>(frame, adjust);
}
void yuv420ToRgb32BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, true, true, false>(frame, adjust);
}
void yuv420ToRgb32BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, true, false, true>(frame, adjust);
}
// Entry 11 of row 1 applies brightness and contrast on top of the halves blend.
void yuv420ToRgb32BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgMmx, true, true, true>(frame, adjust);
}

// RGB24 row: three bytes per pixel, so the converter's eight-pixel step writes 24 bytes per step.
void yuv420ToRgb24(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, false, false, false>(frame, adjust);
}
void yuv420ToRgb24Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, false, true, false>(frame, adjust);
}
void yuv420ToRgb24Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, false, false, true>(frame, adjust);
}
void yuv420ToRgb24BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, false, true, true>(frame, adjust);
}
// Halves blend for the RGB24 row; in the level 3 table fillRowsSse2 overwrites this entry along
// with the rest of the row.
void yuv420ToRgb24BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, true, false, false>(frame, adjust);
}
void yuv420ToRgb24BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, true, true, false>(frame, adjust);
}
void yuv420ToRgb24BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, true, false, true>(frame, adjust);
}
// The RGB24 halves blend with both adjustments, entry 11 of row 2.
void yuv420ToRgb24BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgMmx, true, true, true>(frame, adjust);
}

// RGB565 row, two bytes per pixel, eight pixels per step.
void yuv420ToRgb565(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, false, false, false>(frame, adjust);
}
void yuv420ToRgb565Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, false, true, false>(frame, adjust);
}
void yuv420ToRgb565Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, false, false, true>(frame, adjust);
}
void yuv420ToRgb565BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, false, true, true>(frame, adjust);
}
// Blended RGB565: chosen for deinterlaceMode 1, or mode 0 while blendAllowed, at levels other than
// 2 and 3.
void yuv420ToRgb565BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, true, false, false>(frame, adjust);
}
void yuv420ToRgb565BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, true, true, false>(frame, adjust);
}
void yuv420ToRgb565BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, true, false, true>(frame, adjust);
}
void yuv420ToRgb565BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgMmx, true, true, true>(frame, adjust);
}

// RGB555 row, the last of the five: two bytes per pixel like RGB565, with the same twelve-entry
// layout.
void yuv420ToRgb555(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, false, false, false>(frame, adjust);
}
void yuv420ToRgb555Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, false, true, false>(frame, adjust);
}
void yuv420ToRgb555Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, false, false, true>(frame, adjust);
}
// Entry 3 of row 4, both adjustments without blending.
void yuv420ToRgb555BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, false, true, true>(frame, adjust);
}
// Blended RGB555 fills entries 8 to 11 of row 4, the final slots of the table.
void yuv420ToRgb555BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, true, false, false>(frame, adjust);
}
void yuv420ToRgb555BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, true, true, false>(frame, adjust);
}
void yuv420ToRgb555BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, true, false, true>(frame, adjust);
}
void yuv420ToRgb555BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    // Final wrapper: row 4, entry 11, every flag set.
    packed::convertPicture<kOutputRgb555, BlendAvgMmx, true, true, true>(frame, adjust);
}

// Overwrites entries 4 to 7 of every row with RoundedAvgPlainMmx instances; the sequence 4, 5, 6,
// 7 follows the entry formula, so 5 carries brightness, 6 contrast and 7 both. The table builder
// calls it only for the level 0 and 1 table, whose choice never reaches these entries but keeps
// them callable.
void fillRoundedBlendWithoutByteAverage(OutputConverterTable& table) {
    packed::fillAllRows<packed::RoundedAvgPlainMmx>(table, std::integer_sequence<int, 4, 5, 6, 7>{});
}

}  // namespace vfilter
