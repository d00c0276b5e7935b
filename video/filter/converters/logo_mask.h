// The 64 x 9 pixel logo, in YUY2 byte order: luma bits to set, chroma bytes 0.
#pragma once

#include <cstdint>

namespace vfilter {

constexpr int kLogoRows = 9;
constexpr int kLogoRowBytes = 128;  // 64 pixels

using LogoMask = uint8_t[kLogoRows][kLogoRowBytes];
const LogoMask& logoMask();

}  // namespace vfilter
