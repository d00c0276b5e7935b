// The subpicture blenders on MMX, eight bytes per operand, and the run-list
// walk with them.
#include <mmintrin.h>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/spu_blend_body.h"
#include "video/filter/converters/spu_blend_kernels.h"
#include "video/filter/converters/spu_walk_body.h"

namespace vfilter {
namespace {

// Frames and tables carry no alignment promise.
typedef __m64 UnalignedM64 __attribute__((__aligned__(1)));

// The instruction set the shared body templates are written against, on 8-byte __m64 operands.
// kHalfStep is false, so the body's half-operand branch is discarded at compile time. loadHalf and
// storeHalf are therefore never reached, and runs shorter than eight bytes go one byte or one
// pixel at a time.
struct MmxOps {
    using V = __m64;
    static constexpr uint32_t kBytes = 8;
    static constexpr bool kHalfStep = false;
    static V zero() { return _mm_setzero_si64(); }
    static V load(const void* p) { return *static_cast<const UnalignedM64*>(p); }
    static void store(void* p, V v) { *static_cast<UnalignedM64*>(p) = v; }
    static V loadHalf(const void*) { return zero(); }
    static void storeHalf(void*, V) {}
    static V unpackLo8(V a, V b) { return _mm_unpacklo_pi8(a, b); }
    static V unpackHi8(V a, V b) { return _mm_unpackhi_pi8(a, b); }
    // This saturates signed 16-bit lanes to unsigned bytes, but blended lanes never need it.
    // colour * k + old * (16 - k) is at most 255 * 16 = 4080, which fits a 16-bit lane, and 4080
    // >> 4 is 255.
    static V pack16(V a, V b) { return _mm_packs_pu16(a, b); }
    static V add16(V a, V b) { return _mm_add_pi16(a, b); }
    static V mullo16(V a, V b) { return _mm_mullo_pi16(a, b); }
    static V and_(V a, V b) { return _mm_and_si64(a, b); }
    static V or_(V a, V b) { return _mm_or_si64(a, b); }
    template <int N>
    static V srli16(V a) {
        return _mm_srli_pi16(a, N);
    }
    template <int N>
    static V slli16(V a) {
        return _mm_slli_pi16(a, N);
    }
    // Broadcasts the low 16 bits to all four lanes. The int16_t cast keeps the bit pattern, so a
    // 565 word such as 0xF800 lands in each lane unchanged.
    static V set16(uint32_t v) { return _mm_set1_pi16(int16_t(v)); }
    // The caller may run x87 code next.
    static void finish() { _mm_empty(); }
};

// One run of each format, the packed state left in use.
struct Runs {
    // These leave the MMX state in use, so one walk can blend many runs and clear the state once.
    // Each exported blender below calls finish after its single run.
    static void yuy2(uint8_t* p, int32_t count, const SpuBlendState& s) { spu_body::blendYuy2<MmxOps>(p, count, s); }
    static void rgb32(uint8_t* p, int32_t count, const SpuBlendState& s) { spu_body::blendRgb32<MmxOps>(p, count, s); }
    static void rgb24(uint8_t* p, int32_t count, const SpuBlendState& s) { spu_body::blendRgb24<MmxOps>(p, count, s); }
    static void rgb565(uint8_t* p, int32_t count, const SpuBlendState& s) {
        // Only the low 16 bits of the stored word are used. In 565, red sits at bit 11 and green
        // gets six bits.
        spu_body::blendPixelWords<MmxOps, 11, 6>(p, count, s.word565 & 0xFFFF, s.k);
    }
    static void rgb555(uint8_t* p, int32_t count, const SpuBlendState& s) {
        spu_body::blendPixelWords<MmxOps, 10, 5>(p, count, s.word555 & 0xFFFF, s.k);
    }
};

}  // namespace

// Standalone entry for one run: the body leaves the MMX registers in use, so finish follows before
// returning.
void blendSpuRunYuy2Mmx(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::yuy2(p, count, s);
    MmxOps::finish();
}
void blendSpuRunRgb32Mmx(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb32(p, count, s);
    MmxOps::finish();
}
void blendSpuRunRgb24Mmx(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb24(p, count, s);
    MmxOps::finish();
}
void blendSpuRunRgb565Mmx(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb565(p, count, s);
    MmxOps::finish();
}
void blendSpuRunRgb555Mmx(uint8_t* p, int32_t count, const SpuBlendState& s) {
    Runs::rgb555(p, count, s);
    MmxOps::finish();
}

// walkRuns is instantiated per format with a captureless lambda, so the blender can be inlined
// into the walk. An unknown format draws nothing, and finish runs once after the whole list in
// every case.
void drawSpuRunsMmx(const SpuRunList& runs, const SpuHighlight& highlight, SpuBlendState* states,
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
    MmxOps::finish();
}

}  // namespace vfilter
