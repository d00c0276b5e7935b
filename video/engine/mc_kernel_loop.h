// The row loop that every prediction kernel shares, written once over the
// byte average of its family. Included only by the kernel files, which are
// built with different instruction-set flags: everything here has internal
// linkage, so no file can be handed another file's copy by the linker.
#pragma once

#include <mmintrin.h>

#include <cstring>

#include "video/engine/mc_kernels.h"

namespace mpeg2::mc_detail {
namespace {

inline __m64 load8(const uint8_t* p) {
    __m64 v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store8(uint8_t* p, __m64 v) { std::memcpy(p, &v, 8); }

// Both half samples round once, (a + b + c + d + 2) >> 2, as the standard
// has it: the byte average of the two rows' horizontal averages rounds up
// twice, so it is lowered by one where that second rounding went up (the two
// averages differ in their low bit) after a first one that did too (a pair
// whose low bits differ). The correction is 0 or 1 in each byte's low bit.
inline __m64 fourSampleCorrection(__m64 upper, __m64 upperOdd, __m64 lower, __m64 lowerOdd) {
    const __m64 lowBits = _mm_set1_pi8(1);
    return _mm_and_si64(_mm_and_si64(_mm_or_si64(upperOdd, lowerOdd), _mm_xor_si64(upper, lower)), lowBits);
}

// One prediction of kWidth (8 or 16) columns for half-sample case kHalf
// (bit 0 vertical, bit 1 horizontal), stored or averaged into the
// destination. A vertical half carries the previous source row's (horizontal)
// result over, so each source row is read once; with both halves it carries
// the pair's xor too, for the correction above.
template <int kWidth, int kHalf, bool kAverage, class Average>
inline void predictBlock(Average average) {
    constexpr int kParts = kWidth / 8;
    constexpr bool kVertical = (kHalf & 1) != 0;
    constexpr bool kHorizontal = (kHalf & 2) != 0;
    constexpr bool kBoth = kVertical && kHorizontal;
    const uint8_t* source = mcKernelArgs.source;
    uint8_t* destination = mcKernelArgs.destination;
    const int sourcePitch = mcKernelArgs.sourcePitch;
    const int destinationPitch = mcKernelArgs.destinationPitch;
    const int rowCount = mcKernelArgs.rowCount;

    auto sourceRow = [&](const uint8_t* row, int part, __m64& odd) {
        if constexpr (kHorizontal) {
            const __m64 left = load8(row + 8 * part), right = load8(row + 8 * part + 1);
            if constexpr (kBoth) odd = _mm_xor_si64(left, right);
            return average(left, right);
        } else {
            return load8(row + 8 * part);
        }
    };

    __m64 carried[kParts];
    __m64 carriedOdd[kParts];
    if constexpr (kVertical) {
        for (int part = 0; part < kParts; ++part) carried[part] = sourceRow(source, part, carriedOdd[part]);
    }
    for (int row = 0; row < rowCount; ++row) {
        for (int part = 0; part < kParts; ++part) {
            __m64 p;
            if constexpr (kVertical) {
                __m64 nextOdd;
                const __m64 next = sourceRow(source + sourcePitch, part, nextOdd);
                p = average(carried[part], next);
                if constexpr (kBoth) {
                    p = _mm_sub_pi8(p, fourSampleCorrection(carried[part], carriedOdd[part], next, nextOdd));
                    carriedOdd[part] = nextOdd;
                }
                carried[part] = next;
            } else {
                __m64 unused;
                p = sourceRow(source, part, unused);
            }
            uint8_t* out = destination + part * kLumaRightOffset;
            if constexpr (kAverage) p = average(p, load8(out));
            store8(out, p);
        }
        source += sourcePitch;
        destination += destinationPitch;
    }
}

}  // namespace
}  // namespace mpeg2::mc_detail
