// Prediction kernels on the byte-average instruction of the MMX extensions:
// the exact average (a + b + 1) >> 1.
#include "video/engine/mc_kernel_loop.h"
#include "video/engine/mmx_extensions.h"

namespace mpeg2 {

using mc_detail::predictBlock;

namespace {

// A function object, not a function: passed by type, it is inlined into the
// row loop on every target.
struct AverageExact {
    __m64 operator()(__m64 a, __m64 b) const { return mmxext::averageBytes(a, b); }
};

template <int kWidth, int kHalf, bool kAverage>
inline void exact() {
    predictBlock<kWidth, kHalf, kAverage>(AverageExact{});
}

}  // namespace

void mcPut16VMmxExt() { exact<16, 1, false>(); }
void mcPut16HMmxExt() { exact<16, 2, false>(); }
void mcPut16HVMmxExt() { exact<16, 3, false>(); }
void mcAvg16FullMmxExt() { exact<16, 0, true>(); }
void mcAvg16VMmxExt() { exact<16, 1, true>(); }
void mcAvg16HMmxExt() { exact<16, 2, true>(); }
void mcAvg16HVMmxExt() { exact<16, 3, true>(); }
void mcPut8VMmxExt() { exact<8, 1, false>(); }
void mcPut8HMmxExt() { exact<8, 2, false>(); }
void mcPut8HVMmxExt() { exact<8, 3, false>(); }
void mcAvg8FullMmxExt() { exact<8, 0, true>(); }
void mcAvg8VMmxExt() { exact<8, 1, true>(); }
void mcAvg8HMmxExt() { exact<8, 2, true>(); }
void mcAvg8HVMmxExt() { exact<8, 3, true>(); }

}  // namespace mpeg2
