// The instructions of the MMX extensions that the *_mmxext kernels use, on
// MMX registers. CpuLevel 2 takes in AMD processors that have these but no
// SSE, so 32-bit builds compile those files for AMD's extensions instead of
// SSE (cmake/Kernels.cmake), and the compiler cannot move data through XMM
// registers there. <xmmintrin.h> would demand SSE; the compiler's builtins
// take either.
#pragma once

#include <mmintrin.h>

namespace mmxext {
namespace {

// (a + b + 1) >> 1 per byte: pavgb.
inline __m64 averageBytes(__m64 a, __m64 b) {
    return reinterpret_cast<__m64>(__builtin_ia32_pavgb(reinterpret_cast<__v8qi>(a), reinterpret_cast<__v8qi>(b)));
}

// The words of `a` picked by the four 2-bit fields of kOrder: pshufw.
template <int kOrder>
inline __m64 shuffleWords(__m64 a) {
    return reinterpret_cast<__m64>(__builtin_ia32_pshufw(reinterpret_cast<__v4hi>(a), kOrder));
}

}  // namespace
}  // namespace mmxext
