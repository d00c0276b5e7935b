// Plain-MMX prediction kernels. Without a byte-average instruction the
// average is approximated as (a >> 1) + (b >> 1) + 1: one too high when both
// bytes are even, never above 255. The full-sample copies serve both families.
#include "video/engine/mc_kernel_loop.h"

namespace mpeg2 {

using mc_detail::load8;
using mc_detail::predictBlock;
using mc_detail::store8;

namespace {

// A function object, not a function: passed by type, it is inlined into the
// row loop on every target.
struct AverageApproximate {
  __m64 operator()(__m64 a, __m64 b) const {
    const __m64 highBits = _mm_set1_pi8(static_cast<char>(0xFE));
    const __m64 one = _mm_set1_pi8(1);
    const __m64 halfA = _mm_srli_si64(_mm_and_si64(a, highBits), 1);
    const __m64 halfB = _mm_srli_si64(_mm_and_si64(b, highBits), 1);
    return _mm_adds_pu8(_mm_adds_pu8(halfA, one), halfB);
  }
};

template <int kWidth, int kHalf, bool kAverage>
inline void approximate() {
  predictBlock<kWidth, kHalf, kAverage>(AverageApproximate{});
}

}  // namespace

void mcPut16Full() {
  const uint8_t* source = mcKernelArgs.source;
  uint8_t* destination = mcKernelArgs.destination;
  const int sourcePitch = mcKernelArgs.sourcePitch;
  const int destinationPitch = mcKernelArgs.destinationPitch;
  for (int row = 0; row < mcKernelArgs.rowCount; row += 8) {
    for (int i = 0; i < 8; ++i) {
      store8(destination, load8(source));
      store8(destination + kLumaRightOffset, load8(source + 8));
      source += sourcePitch;
      destination += destinationPitch;
    }
  }
}

void mcPut8Full() {
  const uint8_t* source = mcKernelArgs.source;
  uint8_t* destination = mcKernelArgs.destination;
  const int sourcePitch = mcKernelArgs.sourcePitch;
  const int destinationPitch = mcKernelArgs.destinationPitch;
  for (int row = 0; row < mcKernelArgs.rowCount; row += 4) {
    for (int i = 0; i < 4; ++i) {
      store8(destination, load8(source));
      source += sourcePitch;
      destination += destinationPitch;
    }
  }
}

void mcPut16VMmx() { approximate<16, 1, false>(); }
void mcPut16HMmx() { approximate<16, 2, false>(); }
void mcPut16HVMmx() { approximate<16, 3, false>(); }
void mcAvg16FullMmx() { approximate<16, 0, true>(); }
void mcAvg16VMmx() { approximate<16, 1, true>(); }
void mcAvg16HMmx() { approximate<16, 2, true>(); }
void mcAvg16HVMmx() { approximate<16, 3, true>(); }
void mcPut8VMmx() { approximate<8, 1, false>(); }
void mcPut8HMmx() { approximate<8, 2, false>(); }
void mcPut8HVMmx() { approximate<8, 3, false>(); }
void mcAvg8FullMmx() { approximate<8, 0, true>(); }
void mcAvg8VMmx() { approximate<8, 1, true>(); }
void mcAvg8HMmx() { approximate<8, 2, true>(); }
void mcAvg8HVMmx() { approximate<8, 3, true>(); }

}  // namespace mpeg2
