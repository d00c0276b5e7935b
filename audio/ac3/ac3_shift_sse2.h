// floor(v / 2^e) for four 32-bit lanes, shared by the SSE2 kernel files
// (internal linkage: only files built for SSE2 include it). SSE2 has no
// shift by a count per lane: the value is multiplied by 2^-e in single
// precision (exact for |v| < 2^24 and e = 0 ... 31), truncated, and floored.
#pragma once

#include <emmintrin.h>

namespace ac3 {
namespace {

inline __m128i shiftRightByLane(__m128i v, __m128i e) {
    const __m128 scale = _mm_castsi128_ps(_mm_slli_epi32(_mm_sub_epi32(_mm_set1_epi32(127), e), 23));
    const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(v), scale);
    const __m128i t = _mm_cvttps_epi32(x);
    // Truncation went up where x is negative and not whole.
    return _mm_add_epi32(t, _mm_castps_si128(_mm_cmplt_ps(x, _mm_cvtepi32_ps(t))));
}

// Four exponents (int16, 0 ... 31) as 32-bit lanes.
inline __m128i exponentLanes(const int16_t* e) {
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(e)), _mm_setzero_si128());
}

// The largest magnitude of eight words from their running extremes,
// limited to 32767.
inline int wordsPeak(__m128i hi, __m128i lo) {
    hi = _mm_max_epi16(hi, _mm_subs_epi16(_mm_setzero_si128(), lo));
    hi = _mm_max_epi16(hi, _mm_shuffle_epi32(hi, 0x4E));
    hi = _mm_max_epi16(hi, _mm_shufflelo_epi16(hi, 0x4E));
    hi = _mm_max_epi16(hi, _mm_shufflelo_epi16(hi, 0xB1));
    return static_cast<int16_t>(_mm_cvtsi128_si32(hi));
}

}  // namespace
}  // namespace ac3
