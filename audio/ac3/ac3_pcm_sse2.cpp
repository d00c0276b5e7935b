// The stereo interleave with SSE2 word unpacks, eight pairs at a time.
#include <emmintrin.h>

#include "audio/ac3/ac3_pcm.h"

namespace ac3 {

void interleaveStereoSse2(uint8_t* dst, const int16_t* left, const int16_t* right) {
#pragma GCC unroll 4
    for (int n = 0; n < 256; n += 8) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + n));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + n));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * n), _mm_unpacklo_epi16(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * n + 16), _mm_unpackhi_epi16(l, r));
    }
}

}  // namespace ac3
