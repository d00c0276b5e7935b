// Decoupling of one band with SSE2: the mantissa times the coordinate in
// double precision, two lanes at a time (exact: the product of a 16-bit
// value and a coordinate of at most 15 significant bits), truncated as the
// plain conversion does, then the exponent's shift lane by lane and the
// saturating pack to 16 bits.
#include <emmintrin.h>

#include "audio/ac3/ac3_coupling.h"
#include "audio/ac3/ac3_shift_sse2.h"

namespace ac3 {

int decoupleBandSse2(const int16_t* v, const int16_t* exponent, double cplco, int16_t* row, int n) {
    const __m128d coordinate = _mm_set1_pd(cplco);
    __m128i hi = _mm_setzero_si128(), lo = _mm_setzero_si128();
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + k));
        const __m128i x = _mm_srai_epi32(_mm_unpacklo_epi16(w, w), 16);
        const __m128i p0 = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(x), coordinate));
        const __m128i p1 = _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(x, 0x4E)), coordinate));
        // Products stay below 2^18, exact in the single-precision shift.
        const __m128i c = shiftRightByLane(_mm_unpacklo_epi64(p0, p1), exponentLanes(exponent + k));
        const __m128i s = _mm_packs_epi32(c, c);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + k), s);
        hi = _mm_max_epi16(hi, s);
        lo = _mm_min_epi16(lo, s);
    }
    int peak = wordsPeak(hi, lo);
    if (k < n) {
        const int tail = decoupleBandPlain(v + k, exponent + k, cplco, row + k, n - k);
        peak = tail > peak ? tail : peak;
    }
    return peak;
}

}  // namespace ac3
