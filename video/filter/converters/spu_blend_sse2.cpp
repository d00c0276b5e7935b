// The subpicture blenders on SSE2, sixteen bytes per operand (eight in the
// low halves for runs shorter than that), and the run-list walk with them.
#include <emmintrin.h>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/spu_blend_body.h"
#include "video/filter/converters/spu_blend_kernels.h"
#include "video/filter/converters/spu_walk_body.h"

namespace vfilter {
namespace {

// The instruction set for the shared body, on 16-byte __m128i operands with unaligned loads and
// stores. kHalfStep is true, so a run of 8 to 15 bytes is done as two 8-byte halves, the second
// ending where the run ends.
struct Sse2Ops {
    using V = __m128i;
    static constexpr uint32_t kBytes = 16;
    static constexpr bool kHalfStep = true;
    static V zero() { return _mm_setzero_si128(); }
    static V load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, V v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // Reads eight bytes into the low half and zeroes the high half. storeHalf writes back only the
    // low eight bytes, so the duplicated high half from pack16(lo, lo) never reaches memory.
    static V loadHalf(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }
    static void storeHalf(void* p, V v) { _mm_storel_epi64(static_cast<__m128i*>(p), v); }
    static V unpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V unpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    // Unsigned saturation never clips here, since each blended lane is at most (255 * 16) >> 4 =
    // 255 before packing.
    static V pack16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    template <int N>
    static V srli16(V a) {
        return _mm_srli_epi16(a, N);
    }
    template <int N>
    static V slli16(V a) {
        return _mm_slli_epi16(a, N);
    }
    // All eight lanes take the low 16 bits of v, for example the weight 16 - k or a field's colour
    // * k.
    static V set16(uint32_t v) { return _mm_set1_epi16(int16_t(v)); }
    // There is nothing to clear, because SSE2 registers do not alias the x87 stack the way MMX
    // registers do.
    static void finish() {}
};

// One run of each format, the packed state left in use.
struct Runs {
    // A worked half step: a 12-byte YUY2 run (6 pixels) blends bytes 0..7 and bytes 4..11 at table
    // positions 0 and 4. Both halves are formed from the old bytes before either is stored, so the
    // overlapping bytes get the same value twice.
    static void yuy2(uint8_t* p, int32_t count, const SpuBlendState& s) { spu_body::blendYuy2<Sse2Ops>(p, count, s); }
    static void rgb32(uint8_t* p, int32_t count, const SpuBlendState& s) { spu_body::blendRgb32<Sse2Ops>(p, count, s); }
    static void rgb24(uint8_t* p, int32_t count, const SpuBlendState& s) { spu_body::blendRgb24<Sse2Ops>(p, count, s); }
    static void rgb565(uint8_t* p, int32_t count, const SpuBlendState& s) {
        spu_body::blendPixelWords<Sse2Ops, 11, 6>(p, count, s.word565 & 0xFFFF, s.k);
    }
    static void rgb555(uint8_t* p, int32_t count, const SpuBlendState& s) {
        spu_body::blendPixelWords<Sse2Ops, 10, 5>(p, count, s.word555 & 0xFFFF, s.k);
    }
};

}  // namespace

// Single-run entry. finish does nothing here, so this is the body alone.
void blendSpuRunYuy2Sse2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::yuy2(p, count, s);
    Sse2Ops::finish();
}
void blendSpuRunRgb32Sse2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb32(p, count, s);
    Sse2Ops::finish();
}
void blendSpuRunRgb24Sse2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb24(p, count, s);
    Sse2Ops::finish();
}
void blendSpuRunRgb565Sse2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb565(p, count, s);
    Sse2Ops::finish();
}
void blendSpuRunRgb555Sse2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb555(p, count, s);
    Sse2Ops::finish();
}

// Each case instantiates walkRuns for one format with a captureless lambda that the walk can
// inline. Any other format draws nothing.
void drawSpuRunsSse2(const SpuRunList& runs, const SpuHighlight& highlight, SpuBlendState* states,
                     const SpuFrameTarget& t, int32_t rowPixels) {
    using spu_walk::walkRuns;
    switch (t.outputFormat) {
        case kOutputYuy2:
            walkRuns<kOutputYuy2>(runs, highlight, states, t, rowPixels,
                                  [](uint8_t* p, int32_t n, const SpuBlendState& s) { Runs::yuy2(p, n, s); });
            break;
        case kOutputRgb32:
            walkRuns<kOutputRgb32>(runs, highlight, states, t, rowPixels,
                                   [](uint8_t* p, int32_t n, const SpuBlendState& s) { Runs::rgb32(p, n, s); });
            break;
        case kOutputRgb24:
            walkRuns<kOutputRgb24>(runs, highlight, states, t, rowPixels,
                                   [](uint8_t* p, int32_t n, const SpuBlendState& s) { Runs::rgb24(p, n, s); });
            break;
        case kOutputRgb565:
            walkRuns<kOutputRgb565>(runs, highlight, states, t, rowPixels,
                                    [](uint8_t* p, int32_t n, const SpuBlendState& s) { Runs::rgb565(p, n, s); });
            break;
        case kOutputRgb555:
            walkRuns<kOutputRgb555>(runs, highlight, states, t, rowPixels,
                                    [](uint8_t* p, int32_t n, const SpuBlendState& s) { Runs::rgb555(p, n, s); });
            break;
        default: break;
    }
    Sse2Ops::finish();
}

}  // namespace vfilter
