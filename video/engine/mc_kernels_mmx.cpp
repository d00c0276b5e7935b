// Plain-MMX prediction kernels. Without a byte-average instruction the
// rounded average (a + b + 1) >> 1 is formed as (a | b) - ((a ^ b) >> 1),
// which never leaves a byte: the same results as the byte-average kernels,
// in five operations. (The older (a >> 1) + (b >> 1) + 1, one too high when
// both bytes are even, lifted every predicted picture of a GOP a little
// above the last.) The full-sample copies serve both families.
#include "video/engine/mc_kernel_loop.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace mpeg2 {

using mc_detail::load8;
using mc_detail::predictBlock;
using mc_detail::store8;

namespace {

// A function object, not a function: passed by type, it is inlined into the
// row loop on every target.
struct AverageOrXor {
    __m64 operator()(__m64 a, __m64 b) const {
        // The mask keeps each byte's low bit from shifting into its neighbour.
        const __m64 highBits = _mm_set1_pi8(static_cast<char>(0xFE));
        const __m64 halfDifference = _mm_srli_si64(_mm_and_si64(_mm_xor_si64(a, b), highBits), 1);
        return _mm_sub_pi8(_mm_or_si64(a, b), halfDifference);
    }
};

template <int kWidth, int kHalf, bool kAverage>
inline void plain() {
    predictBlock<kWidth, kHalf, kAverage>(AverageOrXor{});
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
        int c = 0;
#if defined(__x86_64__)
        // Every 64-bit processor has SSE2: 16 bytes at a time, and no library
        // call per row (a run of still macroblocks copies many short rows).
        for (; c + 16 <= bytes; c += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + c),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + c)));
#endif
        for (; c < bytes; c += 8) store8(destination + c, load8(source + c));
        source += sourcePitch;
        destination += destinationPitch;
    }
}

void mcPut16VMmx() { plain<16, 1, false>(); }
void mcPut16HMmx() { plain<16, 2, false>(); }
void mcPut16HVMmx() { plain<16, 3, false>(); }
void mcAvg16FullMmx() { plain<16, 0, true>(); }
void mcAvg16VMmx() { plain<16, 1, true>(); }
void mcAvg16HMmx() { plain<16, 2, true>(); }
void mcAvg16HVMmx() { plain<16, 3, true>(); }
void mcPut8VMmx() { plain<8, 1, false>(); }
void mcPut8HMmx() { plain<8, 2, false>(); }
void mcPut8HVMmx() { plain<8, 3, false>(); }
void mcAvg8FullMmx() { plain<8, 0, true>(); }
void mcAvg8VMmx() { plain<8, 1, true>(); }
void mcAvg8HMmx() { plain<8, 2, true>(); }
void mcAvg8HVMmx() { plain<8, 3, true>(); }

}  // namespace mpeg2
