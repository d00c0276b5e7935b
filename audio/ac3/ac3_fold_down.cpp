// Routing of every acmod to left and right, and the per-block gain.
#include "audio/ac3/ac3_fold_down.h"

#include "audio/ac3/ac3_state.h"

namespace ac3 {

const FoldDownRoute kFoldDownRoutes[8] = {
    {{0, -1, -1}, {0, -1, -1}},  // 1+1: the first programme on both sides
    {{0, -1, -1}, {0, -1, -1}},  // 1/0
    {{0, -1, -1}, {1, -1, -1}},  // 2/0
    {{0, 1, -1}, {2, 1, -1}},    // 3/0: L C R
    {{0, 2, -1}, {1, 2, -1}},    // 2/1: L R S
    {{0, 1, 3}, {2, 1, 3}},      // 3/1: L C R S
    {{0, 2, -1}, {1, 3, -1}},    // 2/2: L R Ls Rs
    {{0, 1, 3}, {2, 1, 4}},      // 3/2: L C R Ls Rs
};

namespace {

// The sum of up to three rows with its extremes, in one pass (rows past
// the used ones point at zeros).
void sumRows(const int16_t* __restrict a, const int16_t* __restrict b, const int16_t* __restrict c,
             int32_t* __restrict s, int32_t& hi, int32_t& lo) {
    int32_t h = 0, l = 0;
    for (int n = 0; n < 256; ++n) {
        const int32_t v = a[n] + b[n] + c[n];
        s[n] = v;
        h = v > h ? v : h;
        l = v < l ? v : l;
    }
    hi = h;
    lo = l;
}

constexpr int16_t kSilence[256] = {};

FoldDownFn activeFoldDown = foldDownChannel;

}  // namespace

void foldDownChannel(int16_t* dst, const int16_t* a, const int16_t* b, const int16_t* c) {
    int32_t s[256];
    int32_t hi, lo;
    sumRows(a ? a : kSilence, b ? b : kSilence, c ? c : kSilence, s, hi, lo);
    int32_t peak = hi > -lo ? hi : -lo;
    if (peak == 0) peak = 1;
    if (peak <= 32767) {
        int32_t g = 32767 / peak;
        if (g > 6) g = 6;
        for (int n = 0; n < 256; ++n) dst[n] = static_cast<int16_t>(s[n] * g);
    } else {
        int32_t d = peak / 32767 + 1;
        for (int n = 0; n < 256; ++n) dst[n] = static_cast<int16_t>(s[n] / d);
    }
}

FoldDownFn foldDownKernelForLevel(int cpuLevel) { return cpuLevel == 3 ? foldDownChannelSse2 : foldDownChannel; }

void selectFoldDownKernel(int cpuLevel) { activeFoldDown = foldDownKernelForLevel(cpuLevel); }

void foldDownToStereo(const Ac3AudioBlock*, const Ac3Bsi* bsi, const int16_t imdctOut[5][512], int16_t* left,
                      int16_t* right) {
    const FoldDownRoute& r = kFoldDownRoutes[bsi->acmod & 7];
    auto row = [&](int8_t ch) -> const int16_t* { return ch < 0 ? nullptr : imdctOut[ch]; };
    activeFoldDown(left, row(r.left[0]), row(r.left[1]), row(r.left[2]));
    activeFoldDown(right, row(r.right[0]), row(r.right[1]), row(r.right[2]));
}

}  // namespace ac3
