// The dither generator: the decoder's own, so the sequence is the same on
// every platform and nobody else in the process can disturb it. It follows
// the sequence of the Windows C run-time's rand().
#pragma once

#include <cstdint>

namespace ac3 {

extern uint32_t ditherState;

// Internal linkage: the SSE2 kernel file uses them too, built with other
// instruction-set flags than the plain ones.
namespace {

inline void seedDither(uint32_t seed) { ditherState = seed; }

// 0 ... 32767, from a generator state (hot loops keep a copy in a local).
inline int ditherRand(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}
inline int ditherRand() { return ditherRand(ditherState); }

// The state k draws on (k = 1 ... 4) in one step: s * a[k] + c[k]. Four draws
// from one state have no chain of multiplies between them.
struct DitherJump {
    uint32_t a[5], c[5];
};
constexpr DitherJump makeDitherJump() {
    DitherJump j{{1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
    for (int k = 1; k < 5; ++k) {
        j.a[k] = j.a[k - 1] * 214013u;
        j.c[k] = j.c[k - 1] * 214013u + 2531011u;
    }
    return j;
}
inline constexpr DitherJump kDitherJump = makeDitherJump();
inline uint32_t ditherStateAhead(uint32_t state, int k) { return state * kDitherJump.a[k] + kDitherJump.c[k]; }

// floor(r * 46340 / 32767) - 23170 for r = 0 ... 32767, by one multiply
// instead of a division: the factor and shift give that quotient exactly
// for every r in range (the tests check all of them).
inline int ditherFromRand(uint32_t r) {
    return static_cast<int>((static_cast<uint64_t>(r) * 189814433u) >> 27) - 23170;
}

// The dither value of a generator state (the draw that produced it).
inline int ditherOfState(uint32_t state) { return ditherFromRand((state >> 16) & 0x7FFF); }

// A dither mantissa in Q15: -23170 ... 23170 (about +-0.707).
inline int ditherValue(uint32_t& state) { return ditherFromRand(static_cast<uint32_t>(ditherRand(state))); }
inline int ditherValue() { return ditherValue(ditherState); }

}  // namespace

// A run of n dithered bins: bin k gets the next dither value shifted right
// by exponent[k] (exponents 0 ... 31); state moves past the n draws. Returns
// the largest magnitude written.
using DitherRunFn = int (*)(uint32_t& state, const int16_t* exponent, int16_t* row, int n);
// The definition, one draw at a time.
int ditherRunReference(uint32_t& state, const int16_t* exponent, int16_t* row, int n);
// Plain, four draws from one state at a time.
int ditherRunPlain(uint32_t& state, const int16_t* exponent, int16_t* row, int n);
// SSE2, four draws a register; the shift is an exact multiply by 2^-e in
// single precision, floored.
int ditherRunSse2(uint32_t& state, const int16_t* exponent, int16_t* row, int n);
// The kernel of CpuLevel 0 .. 3 (the plain one below SSE2).
DitherRunFn ditherRunForLevel(int cpuLevel);
// Makes ditherRun use the kernel of this level.
void selectDitherKernel(int cpuLevel);
int ditherRun(uint32_t& state, const int16_t* exponent, int16_t* row, int n);

}  // namespace ac3
