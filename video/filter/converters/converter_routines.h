// The 60 converters by name: row (output format) by entry (row treatment
// and luma adjustment). Entries 0-3 and 8-11 use MMX only; entries 4-7 use
// the byte average of the MMX extensions.
#pragma once

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// Row 0, entry 0: YUY2 output at 2 bytes per pixel, picked when the rows are kept and neither
// adjustment is active; YUY2 widths step in 16 pixels, twice the RGB rows.
void yuv420ToYuy2(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Entries 1 to 3 add brightness, contrast, or both, following which of brightnessActive and
// contrastActive is set.
void yuv420ToYuy2Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Entries 4 to 7 are picked only for blending at cpuLevel 2 or 3; in the level 0 and 1 table these
// slots hold the logic-operation average instead.
void yuv420ToYuy2BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Entries 8 to 11 serve blending at any level other than 2 and 3, with the halves-and-one average.
void yuv420ToYuy2BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToYuy2BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);

// Row 1: four bytes per output pixel, eight pixels per step.
void yuv420ToRgb32(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Same entry meaning as the YUY2 row; only the packing of the output differs.
void yuv420ToRgb32BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Entry 8 of row 1 is what blending at level 1 picks with no adjustment active.
void yuv420ToRgb32BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb32BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);

// Row 2: three bytes per pixel, so a row of width w takes 3 * w bytes and an eight-pixel step
// writes 24.
void yuv420ToRgb24(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Example: mode 1 at cpuLevel 0 with contrast only picks entry 10, yuv420ToRgb24BlendMmxContrast.
void yuv420ToRgb24BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb24BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);

// Row 3: two bytes per pixel, eight pixels per step; convertFrame rejects a geometry whose
// bytesPerPixel is not 2 for this row.
void yuv420ToRgb565(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Entry 4 of row 3, the rounded blend with no adjustment.
void yuv420ToRgb565BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// Blending at any level other than 2 and 3 lands here, entries 8 to 11 of row 3.
void yuv420ToRgb565BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb565BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);

// Row 4: two bytes per pixel like row 3, so both pass the same bytes-per-pixel check and differ
// only in how the components are packed.
void yuv420ToRgb555(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555Bright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555Contrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// In the level 3 table fillRowsSse2 overwrites this RGB row.
void yuv420ToRgb555BlendExt(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BlendExtBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BlendExtContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BlendExtBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
// The last four entries of the table, index 11 being the row's brightness-and-contrast halves
// blend.
void yuv420ToRgb555BlendMmx(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BlendMmxBright(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BlendMmxContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);
void yuv420ToRgb555BlendMmxBrightContrast(const ConverterFrameState& frame, const PictureAdjustConstants& adjust);

}  // namespace vfilter
