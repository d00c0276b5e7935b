/*
 * Copies contrast and signed brightness into the converters' word and byte arrays and flags each
 * one that differs from neutral.
 */
#include "video/filter/converters/picture_adjust.h"

#include "video/filter/converters/converter_constants.h"

namespace vfilter {

void setPictureAdjust(PictureAdjustConstants& constants, uint8_t contrast, uint8_t brightness) {
    // A byte of 0xF0 reads as -16.
    const int8_t b = static_cast<int8_t>(brightness);
    constants.contrastActive = contrast != kNeutralContrast;
    constants.brightnessActive = b != 0;
    for (auto& w : constants.contrastWords) w = contrast;
    for (auto& w : constants.brightnessWords) w = b;
    for (auto& x : constants.brightnessBytes) x = b;
}

}  // namespace vfilter
