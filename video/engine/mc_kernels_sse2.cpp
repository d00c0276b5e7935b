// The 16-wide prediction kernels in SSE2: a whole luma row in one operand,
// one unaligned load for each source row and one byte average per step, the
// same exact average (a + b + 1) >> 1 as the byte-average family, so the
// bytes are theirs. The two 8-wide halves go to their own columns of the
// prediction buffer.
#include <emmintrin.h>

#include "video/engine/mc_kernels.h"

namespace mpeg2 {
namespace {

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Integer moves only: a double-typed half lets a 32-bit compiler copy it
// through the x87 stack, which alters NaN-like byte patterns and breaks on
// packed state left in use.
inline __m128i loadHalves(const uint8_t* out) {
    const __m128i left = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out));
    const __m128i right = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + kLumaRightOffset));
    return _mm_unpacklo_epi64(left, right);
}

inline void storeHalves(uint8_t* out, __m128i row) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), row);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + kLumaRightOffset), _mm_unpackhi_epi64(row, row));
}

// Both half samples: the byte average of the two rows' horizontal averages,
// lowered by one where both roundings went up, so the result is the
// four-sample rounding (a + b + c + d + 2) >> 2 (as in mc_kernel_loop.h).
inline __m128i fourSampleCorrection(__m128i upper, __m128i upperOdd, __m128i lower, __m128i lowerOdd) {
    return _mm_and_si128(_mm_and_si128(_mm_or_si128(upperOdd, lowerOdd), _mm_xor_si128(upper, lower)),
                         _mm_set1_epi8(1));
}

// Half-sample case kHalf (bit 0 vertical, bit 1 horizontal), stored or
// averaged into the destination; a vertical half carries the previous source
// row's result over (and, with both halves, its pair's xor), so each source
// row is read once.
template <int kHalf, bool kAverage>
inline void predict16() {
    constexpr bool kVertical = (kHalf & 1) != 0;
    constexpr bool kHorizontal = (kHalf & 2) != 0;
    constexpr bool kBoth = kVertical && kHorizontal;
    const uint8_t* source = mcKernelArgs.source;
    uint8_t* destination = mcKernelArgs.destination;
    const int sourcePitch = mcKernelArgs.sourcePitch;
    const int destinationPitch = mcKernelArgs.destinationPitch;
    const int rowCount = mcKernelArgs.rowCount;

    auto sourceRow = [](const uint8_t* row, __m128i& odd) {
        if constexpr (kHorizontal) {
            const __m128i left = load16(row), right = load16(row + 1);
            if constexpr (kBoth) odd = _mm_xor_si128(left, right);
            return _mm_avg_epu8(left, right);
        } else {
            return load16(row);
        }
    };

    __m128i carried = _mm_setzero_si128();
    __m128i carriedOdd = _mm_setzero_si128();
    if constexpr (kVertical) carried = sourceRow(source, carriedOdd);
    for (int row = 0; row < rowCount; ++row) {
        __m128i p;
        if constexpr (kVertical) {
            __m128i nextOdd = _mm_setzero_si128();
            const __m128i next = sourceRow(source + sourcePitch, nextOdd);
            p = _mm_avg_epu8(carried, next);
            if constexpr (kBoth) {
                p = _mm_sub_epi8(p, fourSampleCorrection(carried, carriedOdd, next, nextOdd));
                carriedOdd = nextOdd;
            }
            carried = next;
        } else {
            __m128i unused;
            p = sourceRow(source, unused);
        }
        if constexpr (kAverage) p = _mm_avg_epu8(p, loadHalves(destination));
        storeHalves(destination, p);
        source += sourcePitch;
        destination += destinationPitch;
    }
}

}  // namespace

void mcPut16FullSse2() { predict16<0, false>(); }
void mcPut16VSse2() { predict16<1, false>(); }
void mcPut16HSse2() { predict16<2, false>(); }
void mcPut16HVSse2() { predict16<3, false>(); }
void mcAvg16FullSse2() { predict16<0, true>(); }
void mcAvg16VSse2() { predict16<1, true>(); }
void mcAvg16HSse2() { predict16<2, true>(); }
void mcAvg16HVSse2() { predict16<3, true>(); }

}  // namespace mpeg2
