/*
 * Maps the deinterlace mode, film state, processor level and adjustments to one of the twelve
 * entries of a converter table row.
 */
#include "video/filter/converters/converter_choice.h"

namespace vfilter {

int converterGroup(int32_t deinterlaceMode, bool blendAllowed, int cpuLevel) {
    const bool blend = deinterlaceMode == 0 ? blendAllowed : deinterlaceMode == 1;
    if (!blend) {
        return kGroupNoBlend;
    }
    return (cpuLevel == 2 || cpuLevel == 3) ? kGroupBlendRounded : kGroupBlendHalves;
}

int converterEntry(int group, const PictureAdjustConstants& adjust) {
    // Example: blending at cpuLevel 1 gives group 2; with brightness only that is entry 9.
    return 4 * group + (adjust.brightnessActive ? 1 : 0) + (adjust.contrastActive ? 2 : 0);
}

ConverterRoutine selectConverter(const ConverterRoutine (&row)[kConverterEntryCount], int32_t deinterlaceMode,
                                 bool blendAllowed, int cpuLevel, const PictureAdjustConstants& adjust) {
    return row[converterEntry(converterGroup(deinterlaceMode, blendAllowed, cpuLevel), adjust)];
}

}  // namespace vfilter
