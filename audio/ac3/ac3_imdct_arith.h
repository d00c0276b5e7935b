// Scalar 16-bit operations of the transform, each the lane operation of the
// SIMD kernels: saturating sum, difference, doubling and negation, and the
// high half of the signed product.
#pragma once

#include <cstdint>

namespace ac3 {

inline int16_t sat16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
inline int16_t add16(int16_t a, int16_t b) { return sat16(int32_t{a} + b); }
inline int16_t sub16(int16_t a, int16_t b) { return sat16(int32_t{a} - b); }
inline int16_t dbl16(int16_t a) { return sat16(int32_t{a} * 2); }
inline int16_t neg16(int16_t a) { return sat16(-int32_t{a}); }
// floor(a * b / 65536).
inline int16_t mulhi16(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * b) >> 16); }

}  // namespace ac3
