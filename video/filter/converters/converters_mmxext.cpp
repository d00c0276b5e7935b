// The converters with the rounded line average, on the byte-average
// instruction (pavgb) of the MMX extensions.
#include "video/engine/mmx_extensions.h"
#include "video/filter/converters/converter_routines.h"
#include "video/filter/converters/converters_packed_body.h"

namespace vfilter {

namespace {
// Averaging policy that packed::convertPicture receives as Avg. Its apply runs only on blended
// rows: on eight luma bytes at a time, and on Cb and Cr (four bytes in an RGB row's tail step).
struct BlendAvgExt {
    // Each byte becomes (a + b + 1) / 2, rounding halves up, with no overflow: 3 and 4 give 4, 4
    // and 4 give 4, and 255 and 255 give 255.
    static __m64 apply(__m64 a, __m64 b) { return mmxext::averageBytes(a, b); }
};
}  // namespace

// Every routine here passes Blend = true. Output row 0 and the last row are converted as they
// stand; each other row r averages luma rows r and r + 1 and chroma rows (r - 1) / 2 and the next
// one. With height 6, row 3 uses luma 3 and 4 with chroma 1 and 2, and row 5 uses chroma row 2
// alone.
void yuv420ToYuy2BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgExt, true, false, false>(frame, adjust);
}
// Brightness only: luma is moved into the signed range, added to brightnessBytes with saturation,
// then moved back, so it stops at 0 and 255.
void yuv420ToYuy2BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgExt, true, true, false>(frame, adjust);
}
// Contrast only: luma is scaled about the contrast pivot by the contrast words, and the unsigned
// pack clamps the result.
void yuv420ToYuy2BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgExt, true, false, true>(frame, adjust);
}
// Both: the brightness words are folded into the contrast base, so one pack clamps after both are
// applied.
void yuv420ToYuy2BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputYuy2, BlendAvgExt, true, true, true>(frame, adjust);
}

// Eight pixels per step, four bytes each, in blue, green, red, zero order.
void yuv420ToRgb32BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgExt, true, false, false>(frame, adjust);
}
void yuv420ToRgb32BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgExt, true, true, false>(frame, adjust);
}
void yuv420ToRgb32BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgExt, true, false, true>(frame, adjust);
}
void yuv420ToRgb32BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb32, BlendAvgExt, true, true, true>(frame, adjust);
}

// The RGB32 pixels with each zero byte squeezed out: 24 bytes per eight pixels, in three 8-byte
// stores.
void yuv420ToRgb24BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgExt, true, false, false>(frame, adjust);
}
void yuv420ToRgb24BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgExt, true, true, false>(frame, adjust);
}
void yuv420ToRgb24BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgExt, true, false, true>(frame, adjust);
}
void yuv420ToRgb24BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb24, BlendAvgExt, true, true, true>(frame, adjust);
}

// One 16-bit word per pixel: red and blue keep their top five bits, and green keeps its top six.
void yuv420ToRgb565BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgExt, true, false, false>(frame, adjust);
}
void yuv420ToRgb565BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgExt, true, true, false>(frame, adjust);
}
void yuv420ToRgb565BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgExt, true, false, true>(frame, adjust);
}
void yuv420ToRgb565BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb565, BlendAvgExt, true, true, true>(frame, adjust);
}

// Five bits per colour with red from bit 10, so each word's top bit stays zero.
void yuv420ToRgb555BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgExt, true, false, false>(frame, adjust);
}
void yuv420ToRgb555BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgExt, true, true, false>(frame, adjust);
}
void yuv420ToRgb555BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgExt, true, false, true>(frame, adjust);
}
void yuv420ToRgb555BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust) {
    packed::convertPicture<kOutputRgb555, BlendAvgExt, true, true, true>(frame, adjust);
}

}  // namespace vfilter
