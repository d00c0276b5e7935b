// Fold-down with SSE2: the three rows summed in 32 bits by word-pair
// multiply-adds, packed back to 16 bits with saturation for the extremes and
// the gain. A block whose sum leaves 16 bits (or reaches the edge, where a
// saturated lane and a true 32767 look alike) goes to the plain definition,
// which divides; everything else is its result bit for bit.
#include <emmintrin.h>

#include "audio/ac3/ac3_fold_down.h"

namespace ac3 {

namespace {

alignas(16) const int16_t kZeros[256] = {};

inline __m128i ld(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The largest and smallest of eight words.
inline int16_t lanesMax(__m128i v) {
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_max_epi16(v, _mm_shuffle_epi32(v, 0xB1));
    v = _mm_max_epi16(v, _mm_shufflelo_epi16(v, 0xB1));
    return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}
inline int16_t lanesMin(__m128i v) {
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0x4E));
    v = _mm_min_epi16(v, _mm_shuffle_epi32(v, 0xB1));
    v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, 0xB1));
    return static_cast<int16_t>(_mm_cvtsi128_si32(v));
}

}  // namespace

void foldDownChannelSse2(int16_t* dst, const int16_t* a, const int16_t* b, const int16_t* c) {
    const int16_t* ra = a ? a : kZeros;
    const int16_t* rb = b ? b : kZeros;
    const int16_t* rc = c ? c : kZeros;
    const __m128i ones = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    __m128i hi = zero, lo = zero;
    alignas(16) int16_t sum[256];
#pragma GCC unroll 4
    for (int n = 0; n < 256; n += 8) {
        const __m128i va = ld(ra + n), vb = ld(rb + n), vc = ld(rc + n);
        const __m128i s0 = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(va, vb), ones),
                                         _mm_madd_epi16(_mm_unpacklo_epi16(vc, zero), ones));
        const __m128i s1 = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(va, vb), ones),
                                         _mm_madd_epi16(_mm_unpackhi_epi16(vc, zero), ones));
        const __m128i s = _mm_packs_epi32(s0, s1);
        hi = _mm_max_epi16(hi, s);
        lo = _mm_min_epi16(lo, s);
        _mm_store_si128(reinterpret_cast<__m128i*>(sum + n), s);
    }
    const int h = lanesMax(hi), l = lanesMin(lo);
    if (h == 32767 || l == -32768) {
        foldDownChannel(dst, a, b, c);
        return;
    }
    int peak = h > -l ? h : -l;
    if (peak == 0) peak = 1;
    int g = 32767 / peak;
    if (g > 6) g = 6;
    // |sum| <= peak, so every product fits the word.
    const __m128i gain = _mm_set1_epi16(static_cast<int16_t>(g));
#pragma GCC unroll 4
    for (int n = 0; n < 256; n += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n),
                         _mm_mullo_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(sum + n)), gain));
}

}  // namespace ac3
