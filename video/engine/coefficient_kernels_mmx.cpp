// Coefficient kernels for plain MMX: the coefficient is copied into both
// doublewords of the operand by one unpack.
#include <mmintrin.h>

#include "video/engine/coefficient_kernel_body.h"
#include "video/engine/coefficient_kernels.h"

namespace mpeg2 {
namespace {

struct UnpackLanes {
    static __m64 broadcast(int f) {
        const __m64 word = _mm_cvtsi32_si64(f);
        return _mm_unpacklo_pi32(word, word);
    }
};

}  // namespace

int decodeIntraB14Mmx(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<PackedRows<UnpackLanes>, BlockKind::IntraB14>(scan, dc);
}
int decodeIntraB15Mmx(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<PackedRows<UnpackLanes>, BlockKind::IntraB15>(scan, dc);
}
int decodeNonIntraMmx(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<PackedRows<UnpackLanes>, BlockKind::NonIntra>(scan, dc);
}

}  // namespace mpeg2
