// Runs of dithered bins with SSE2: four generator states a register, each
// step multiplying all four by the four-draw jump. The value of a draw,
// floor(r * 189814433 / 2^27) - 23170, splits the factor into its high and
// low 16 bits: r * 2896 + floor(r * 22177 / 2^16) is floor(r * factor / 2^16)
// exactly, and 11 more bits of shift give the quotient.
#include <emmintrin.h>

#include <algorithm>

#include "audio/ac3/ac3_dither.h"
#include "audio/ac3/ac3_shift_sse2.h"

namespace ac3 {

namespace {

static_assert(2896u * 65536u + 22177u == 189814433u, "the factor's halves");

// The low 32 bits of each lane's product (SSE2 multiplies even lanes only).
inline __m128i mulLow32(__m128i a, __m128i b, __m128i bOdd) {
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), bOdd);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
}

inline __m128i valuesOf(__m128i states) {
    const __m128i r = _mm_and_si128(_mm_srli_epi32(states, 16), _mm_set1_epi32(0x7FFF));
    // r < 2^15 leaves the high word of each lane zero.
    const __m128i high = _mm_madd_epi16(r, _mm_set1_epi32(2896));
    const __m128i low = _mm_mulhi_epu16(r, _mm_set1_epi32(22177));
    return _mm_sub_epi32(_mm_srli_epi32(_mm_add_epi32(high, low), 11), _mm_set1_epi32(23170));
}

}  // namespace

int ditherRunSse2(uint32_t& state, const int16_t* exponent, int16_t* row, int n) {
    int k = 0;
    int peak = 0;
    if (n >= 4) {
        const __m128i a = _mm_set1_epi32(static_cast<int>(kDitherJump.a[4]));
        const __m128i aOdd = _mm_srli_epi64(a, 32);
        const __m128i c = _mm_set1_epi32(static_cast<int>(kDitherJump.c[4]));
        const uint32_t s0 = state;
        __m128i s =
            _mm_setr_epi32(static_cast<int>(ditherStateAhead(s0, 1)), static_cast<int>(ditherStateAhead(s0, 2)),
                           static_cast<int>(ditherStateAhead(s0, 3)), static_cast<int>(ditherStateAhead(s0, 4)));
        __m128i last = s;
        __m128i hi = _mm_setzero_si128(), lo = _mm_setzero_si128();
        for (; k + 4 <= n; k += 4) {
            const __m128i v = shiftRightByLane(valuesOf(s), exponentLanes(exponent + k));
            last = s;
            s = _mm_add_epi32(mulLow32(s, a, aOdd), c);
            // Every value fits 16 bits, so the pack saturates nothing.
            const __m128i w = _mm_packs_epi32(v, v);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + k), w);
            hi = _mm_max_epi16(hi, w);
            lo = _mm_min_epi16(lo, w);
        }
        // The state of the last draw taken.
        state = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(last, 0xFF)));
        peak = wordsPeak(hi, lo);
    }
    for (; k < n; ++k) {
        const int v = ditherValue(state) >> exponent[k];
        row[k] = static_cast<int16_t>(v);
        peak = std::max(peak, v < 0 ? -v : v);
    }
    return peak;
}

}  // namespace ac3
