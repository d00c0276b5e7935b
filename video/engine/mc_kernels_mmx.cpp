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

// The full-sample copies are written out four rows at a time (every row count
// is a multiple of four), so a row costs little more than its loads and stores.
namespace {

inline void copyLumaRow(const uint8_t* source, uint8_t* destination) {
    const __m64 left = load8(source);
    const __m64 right = load8(source + 8);
    store8(destination, left);
    store8(destination + kLumaRightOffset, right);
}

}  // namespace

void mcPut16Full() {
    const uint8_t* source = mcKernelArgs.source;
    uint8_t* destination = mcKernelArgs.destination;
    const int sourcePitch = mcKernelArgs.sourcePitch;
    const int destinationPitch = mcKernelArgs.destinationPitch;
    for (int row = mcKernelArgs.rowCount; row > 0; row -= 4) {
        copyLumaRow(source, destination);
        copyLumaRow(source + sourcePitch, destination + destinationPitch);
        copyLumaRow(source + 2 * sourcePitch, destination + 2 * destinationPitch);
        copyLumaRow(source + 3 * sourcePitch, destination + 3 * destinationPitch);
        source += 4 * sourcePitch;
        destination += 4 * destinationPitch;
    }
}

void mcPut8Full() {
    const uint8_t* source = mcKernelArgs.source;
    uint8_t* destination = mcKernelArgs.destination;
    const int sourcePitch = mcKernelArgs.sourcePitch;
    const int destinationPitch = mcKernelArgs.destinationPitch;
    for (int row = mcKernelArgs.rowCount; row > 0; row -= 4) {
        const __m64 r0 = load8(source);
        const __m64 r1 = load8(source + sourcePitch);
        const __m64 r2 = load8(source + 2 * sourcePitch);
        const __m64 r3 = load8(source + 3 * sourcePitch);
        store8(destination, r0);
        store8(destination + destinationPitch, r1);
        store8(destination + 2 * destinationPitch, r2);
        store8(destination + 3 * destinationPitch, r3);
        source += 4 * sourcePitch;
        destination += 4 * destinationPitch;
    }
}

void mcCopyRows(int bytes) {
    const uint8_t* source = mcKernelArgs.source;
    uint8_t* destination = mcKernelArgs.destination;
    const int sourcePitch = mcKernelArgs.sourcePitch;
    const int destinationPitch = mcKernelArgs.destinationPitch;
    for (int row = mcKernelArgs.rowCount; row > 0; --row) {
#if defined(__x86_64__)
        // 64-bit builds keep no packed state in the FPU registers, and their
        // library copy is the faster one for wide runs.
        if (bytes >= 64) {
            std::memcpy(destination, source, size_t(bytes));
        } else
#endif
        {
            for (int c = 0; c < bytes; c += 8) store8(destination + c, load8(source + c));
        }
        source += sourcePitch;
        destination += destinationPitch;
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
