// The stereo interleave with MMX word unpacks (x86 is little-endian, so the
// lanes land as S16LE).
#include <mmintrin.h>

#include <cstring>

#include "audio/ac3/ac3_pcm.h"

namespace ac3 {

void interleaveStereoMmx(uint8_t* dst, const int16_t* left, const int16_t* right) {
    for (int n = 0; n < 256; n += 4) {
        __m64 l, r;
        std::memcpy(&l, left + n, 8);
        std::memcpy(&r, right + n, 8);
        __m64 lo = _mm_unpacklo_pi16(l, r), hi = _mm_unpackhi_pi16(l, r);
        std::memcpy(dst + 4 * n, &lo, 8);
        std::memcpy(dst + 4 * n + 8, &hi, 8);
    }
    _mm_empty();
}

}  // namespace ac3
