// The fixed numbers of the YUV to RGB arithmetic, shared by the reference and
// the packed kernels so both state the same result.
#pragma once

#include <cstdint>

namespace vfilter {

constexpr int kLumaOffset = 16;
constexpr int kChromaOffset = 128;
// Coefficients apply to values pre-scaled by 8 and keep the high 16 bits of
// the product: gain 9576 is 1.1689453125, the others likewise.
constexpr int kYGain = 9576;
constexpr int kCrToR = 13123;
constexpr int kCbToG = -3218;
constexpr int kCrToG = -6686;
constexpr int kCbToB = 16591;
// The luma level that contrast leaves where it is.
constexpr int kContrastPivot = 96;
constexpr int kNeutralContrast = 128;

}  // namespace vfilter
