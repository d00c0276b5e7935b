// Coefficient kernels for SSE2: a row of eight 32-bit sums is two 128-bit
// operands, so each coefficient costs two multiply-adds and two adds.
#include <emmintrin.h>

#include "video/engine/coefficient_kernel_body.h"
#include "video/engine/coefficient_kernels.h"

namespace mpeg2 {
namespace {

struct WideRows {
    static void add(int32_t* block, int p, int f) {
        const __m128i lanes = _mm_shuffle_epi32(_mm_cvtsi32_si128(f), 0);
        const __m128i* cosines = reinterpret_cast<const __m128i*>(rowIdctPairs[p].data());
        __m128i* row = reinterpret_cast<__m128i*>(block + (p & ~7));
        row[0] = _mm_add_epi32(row[0], _mm_madd_epi16(lanes, cosines[0]));
        row[1] = _mm_add_epi32(row[1], _mm_madd_epi16(lanes, cosines[1]));
    }
};

}  // namespace

int decodeIntraB14Sse2(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<WideRows, BlockKind::IntraB14>(scan, dc);
}
int decodeIntraB15Sse2(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<WideRows, BlockKind::IntraB15>(scan, dc);
}
int decodeNonIntraSse2(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<WideRows, BlockKind::NonIntra>(scan, dc);
}

}  // namespace mpeg2
