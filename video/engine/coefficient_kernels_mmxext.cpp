// Coefficient kernels for the MMX extensions: the coefficient is copied into
// the lanes with one word shuffle.
#include "video/engine/coefficient_kernel_body.h"
#include "video/engine/coefficient_kernels.h"
#include "video/engine/mmx_extensions.h"

namespace mpeg2 {
namespace {

struct ShuffleLanes {
    static __m64 broadcast(int f) { return mmxext::shuffleWords<0>(_mm_cvtsi32_si64(f)); }
};

}  // namespace

int decodeIntraB14MmxExt(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<PackedRows<ShuffleLanes>, BlockKind::IntraB14>(scan, dc);
}
int decodeIntraB15MmxExt(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<PackedRows<ShuffleLanes>, BlockKind::IntraB15>(scan, dc);
}
int decodeNonIntraMmxExt(const uint8_t scan[64], int dc) {
    return decodeCoefficientBlock<PackedRows<ShuffleLanes>, BlockKind::NonIntra>(scan, dc);
}

}  // namespace mpeg2
