// Coefficient kernels for plain MMX: the value is copied into the lanes by
// masking its low word and three shift-and-or steps.
#include <mmintrin.h>

#include "video/engine/coefficient_kernel_body.h"
#include "video/engine/coefficient_kernels.h"

namespace mpeg2 {
namespace {

struct MaskShiftLanes {
    static __m64 broadcast(int16_t v) {
        const __m64 word = _mm_cvtsi32_si64(int(uint16_t(v)));
        __m64 lanes = _mm_or_si64(word, _mm_slli_si64(word, 16));
        lanes = _mm_or_si64(lanes, _mm_slli_si64(word, 32));
        return _mm_or_si64(lanes, _mm_slli_si64(word, 48));
    }
};

}  // namespace

int decodeIntraB14Mmx(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<MaskShiftLanes, BlockKind::IntraB14>(scan, dc);
}
int decodeIntraB15Mmx(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<MaskShiftLanes, BlockKind::IntraB15>(scan, dc);
}
int decodeNonIntraMmx(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<MaskShiftLanes, BlockKind::NonIntra>(scan, dc);
}

}  // namespace mpeg2
