// Brightness and contrast in the form the converters read.
#pragma once

#include <cstdint>

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// contrast is unsigned (neutral 128), the brightness byte is read as signed
// (neutral 0). Changing the constants does not change the chosen converter:
// choose again afterwards.
void setPictureAdjust(PictureAdjustConstants& constants, uint8_t contrast, uint8_t brightness);

}  // namespace vfilter
