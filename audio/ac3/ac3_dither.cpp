/*
 * Runs of dithered bins: a one-draw-at-a-time reference, a plain kernel that takes four draws from
 * one state, and ditherRun, which calls whichever kernel selectDitherKernel chose (plain until
 * then; SSE2 only at level 3).
 */
#include "audio/ac3/ac3_dither.h"

#include <algorithm>

namespace ac3 {

uint32_t ditherState;

namespace {
DitherRunFn activeDitherRun = ditherRunPlain;
}

int ditherRunReference(uint32_t& state, const int16_t* exponent, int16_t* row, int n) {
    int peak = 0;
    for (int k = 0; k < n; ++k) {
        const int c = ditherValue(state) >> exponent[k];
        row[k] = static_cast<int16_t>(c);
        peak = std::max(peak, c < 0 ? -c : c);
    }
    return peak;
}

int ditherRunPlain(uint32_t& state, const int16_t* exponent, int16_t* row, int n) {
    int hi = 0, lo = 0;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        // The state moves four draws at once, and draw j + 1 is taken straight from s, so c[j] is
        // the value the reference would give.
        const uint32_t s = state;
        state = ditherStateAhead(s, 4);
        int c[4];
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            c[j] = ditherOfState(ditherStateAhead(s, j + 1)) >> exponent[k + j];
            row[k + j] = static_cast<int16_t>(c[j]);
        }
        // The extremes of the four first: one step on each chain.
        hi = std::max(hi, std::max(std::max(c[0], c[1]), std::max(c[2], c[3])));
        lo = std::min(lo, std::min(std::min(c[0], c[1]), std::min(c[2], c[3])));
    }
    // Leftover bins, one draw at a time: n = 10 runs two groups of four and then two single draws.
    for (; k < n; ++k) {
        const int c = ditherValue(state) >> exponent[k];
        hi = std::max(hi, c);
        lo = std::min(lo, c);
        row[k] = static_cast<int16_t>(c);
    }
    // hi and lo start at 0, so an empty run returns 0.
    return std::max(hi, -lo);
}

DitherRunFn ditherRunForLevel(int cpuLevel) { return cpuLevel == 3 ? ditherRunSse2 : ditherRunPlain; }

void selectDitherKernel(int cpuLevel) { activeDitherRun = ditherRunForLevel(cpuLevel); }

int ditherRun(uint32_t& state, const int16_t* exponent, int16_t* row, int n) {
    return activeDitherRun(state, exponent, row, n);
}

}  // namespace ac3
