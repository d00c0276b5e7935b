/*
 * Builds one converter table per processor class from the sixty named routines, overwriting
 * entries with substitute kernels where the processor lacks the byte-average instruction or has
 * SSE2.
 */
#include "video/filter/converters/converter_table.h"

#include "video/filter/converters/converter_kernels.h"
#include "video/filter/converters/converter_routines.h"

namespace vfilter {

namespace {

// Entry order in each row follows 4 * group + brightness + 2 * contrast, so positions 4 to 7 hold
// the byte-average routines that the level 0 and 1 table replaces.
constexpr OutputConverterTable kNamedRoutines = {{
    {&yuv420ToYuy2, &yuv420ToYuy2Bright, &yuv420ToYuy2Contrast, &yuv420ToYuy2BrightContrast, &yuv420ToYuy2BlendExt,
     &yuv420ToYuy2BlendExtBright, &yuv420ToYuy2BlendExtContrast, &yuv420ToYuy2BlendExtBrightContrast,
     &yuv420ToYuy2BlendMmx, &yuv420ToYuy2BlendMmxBright, &yuv420ToYuy2BlendMmxContrast,
     &yuv420ToYuy2BlendMmxBrightContrast},
    {&yuv420ToRgb32, &yuv420ToRgb32Bright, &yuv420ToRgb32Contrast, &yuv420ToRgb32BrightContrast, &yuv420ToRgb32BlendExt,
     &yuv420ToRgb32BlendExtBright, &yuv420ToRgb32BlendExtContrast, &yuv420ToRgb32BlendExtBrightContrast,
     &yuv420ToRgb32BlendMmx, &yuv420ToRgb32BlendMmxBright, &yuv420ToRgb32BlendMmxContrast,
     &yuv420ToRgb32BlendMmxBrightContrast},
    {&yuv420ToRgb24, &yuv420ToRgb24Bright, &yuv420ToRgb24Contrast, &yuv420ToRgb24BrightContrast, &yuv420ToRgb24BlendExt,
     &yuv420ToRgb24BlendExtBright, &yuv420ToRgb24BlendExtContrast, &yuv420ToRgb24BlendExtBrightContrast,
     &yuv420ToRgb24BlendMmx, &yuv420ToRgb24BlendMmxBright, &yuv420ToRgb24BlendMmxContrast,
     &yuv420ToRgb24BlendMmxBrightContrast},
    {&yuv420ToRgb565, &yuv420ToRgb565Bright, &yuv420ToRgb565Contrast, &yuv420ToRgb565BrightContrast,
     &yuv420ToRgb565BlendExt, &yuv420ToRgb565BlendExtBright, &yuv420ToRgb565BlendExtContrast,
     &yuv420ToRgb565BlendExtBrightContrast, &yuv420ToRgb565BlendMmx, &yuv420ToRgb565BlendMmxBright,
     &yuv420ToRgb565BlendMmxContrast, &yuv420ToRgb565BlendMmxBrightContrast},
    {&yuv420ToRgb555, &yuv420ToRgb555Bright, &yuv420ToRgb555Contrast, &yuv420ToRgb555BrightContrast,
     &yuv420ToRgb555BlendExt, &yuv420ToRgb555BlendExtBright, &yuv420ToRgb555BlendExtContrast,
     &yuv420ToRgb555BlendExtBrightContrast, &yuv420ToRgb555BlendMmx, &yuv420ToRgb555BlendMmxBright,
     &yuv420ToRgb555BlendMmxContrast, &yuv420ToRgb555BlendMmxBrightContrast},
}};

OutputConverterTable withoutByteAverage() {
    OutputConverterTable t = kNamedRoutines;
    fillRoundedBlendWithoutByteAverage(t);
    return t;
}

OutputConverterTable withSse2() {
    OutputConverterTable t = kNamedRoutines;
    fillRowsSse2(t);
    return t;
}

}  // namespace

// Both tables are built on the first call, whatever its level, and live for the rest of the
// program; level 2 returns the named table unchanged, levels 3 and above get the SSE2 table, and
// any value below 2 gets the table without the byte average.
const OutputConverterTable& outputConverterTable(int cpuLevel) {
    static const OutputConverterTable plain = withoutByteAverage();
    static const OutputConverterTable wide = withSse2();
    return cpuLevel >= 3 ? wide : cpuLevel == 2 ? kNamedRoutines : plain;
}

}  // namespace vfilter
