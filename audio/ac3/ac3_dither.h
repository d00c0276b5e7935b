// The dither generator: the decoder's own, so the sequence is the same on
// every platform and nobody else in the process can disturb it. It follows
// the sequence of the Windows C run-time's rand().
#pragma once

#include <cstdint>

namespace ac3 {

extern uint32_t ditherState;

inline void seedDither(uint32_t seed) { ditherState = seed; }

// 0 ... 32767.
inline int ditherRand() {
    ditherState = ditherState * 214013u + 2531011u;
    return static_cast<int>((ditherState >> 16) & 0x7FFF);
}

// A dither mantissa in Q15: -23170 ... 23170 (about +-0.707).
inline int ditherValue() { return ditherRand() * 46340 / 32767 - 23170; }

}  // namespace ac3
