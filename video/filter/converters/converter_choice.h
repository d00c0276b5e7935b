// Which of a row's twelve converters serves the current settings. The choice
// is made when a setting or the output type changes, never per frame.
#pragma once

#include <cstdint>

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// deinterlaceMode 0 blends while blendAllowed (no film detected), 1 always
// blends, anything else never does. Blending uses the rounded average where
// the processor has the byte-average instruction (cpuLevel 2 and 3).
int converterGroup(int32_t deinterlaceMode, bool blendAllowed, int cpuLevel);

// 4 * group + 1 for brightness + 2 for contrast.
int converterEntry(int group, const PictureAdjustConstants& adjust);

ConverterRoutine selectConverter(const ConverterRoutine (&row)[kConverterEntryCount], int32_t deinterlaceMode,
                                 bool blendAllowed, int cpuLevel, const PictureAdjustConstants& adjust);

}  // namespace vfilter
