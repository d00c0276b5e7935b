// The packed body of every converter, written once over the choices that tell
// the 60 routines apart: output format, line average, brightness, contrast.
// Only the kernel files include it: it needs MMX code generation.
#pragma once

#include <mmintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "video/filter/converters/converter_constants.h"
#include "video/filter/converters/converter_state.h"

// Internal linkage: each kernel file gets its own copy, compiled with its own
// instruction set, so the linker can never hand MMX callers an SSE build.
namespace vfilter::packed {
namespace {

constexpr uint64_t words(int v) { return uint64_t(uint16_t(v)) * 0x0001000100010001ull; }
constexpr uint64_t bytes(int v) { return uint64_t(uint8_t(v)) * 0x0101010101010101ull; }

// One aligned block, read directly by the loops.
struct alignas(8) ConverterConstants {
    uint64_t lumaOffset = bytes(kLumaOffset);
    uint64_t chromaOffset = words(kChromaOffset);
    uint64_t yGain = words(kYGain);
    uint64_t crToR = words(kCrToR);
    uint64_t cbToG = words(kCbToG);
    uint64_t crToG = words(kCrToG);
    uint64_t cbToB = words(kCbToB);
    uint64_t contrastPivot = words(kContrastPivot);
    uint64_t signBias = bytes(0x80);
    uint64_t lowByteMask = words(0x00FF);
    uint64_t fiveBitField = bytes(0xF8);
    uint64_t sixBitField = bytes(0xFC);
    uint64_t halvingMask = bytes(0xFE);
    uint64_t one = bytes(0x01);
};
inline constexpr ConverterConstants kConstants{};

inline __m64 lanes(const uint64_t& v) { return *reinterpret_cast<const __m64*>(&v); }

// Source rows and destinations carry no alignment promise.
typedef __m64 UnalignedM64 __attribute__((__aligned__(1)));
inline __m64 load8(const uint8_t* p) { return *reinterpret_cast<const UnalignedM64*>(p); }
inline void store8(uint8_t* p, __m64 v) { *reinterpret_cast<UnalignedM64*>(p) = v; }
inline __m64 load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si64(v);
}

// a / 2 + b / 2 + 1 per byte: bit 0 cleared, then one 64-bit shift halves all eight.
struct BlendAvgMmx {
    static __m64 apply(__m64 a, __m64 b) {
        const __m64 mask = lanes(kConstants.halvingMask);
        a = _mm_srli_si64(_mm_and_si64(a, mask), 1);
        b = _mm_srli_si64(_mm_and_si64(b, mask), 1);
        return _mm_add_pi8(_mm_add_pi8(a, b), lanes(kConstants.one));
    }
};

// (a + b + 1) / 2 per byte without the byte-average instruction:
// (a | b) - (a ^ b) / 2.
struct RoundedAvgPlainMmx {
    static __m64 apply(__m64 a, __m64 b) {
        const __m64 half = _mm_srli_si64(_mm_and_si64(_mm_xor_si64(a, b), lanes(kConstants.halvingMask)), 1);
        return _mm_sub_pi8(_mm_or_si64(a, b), half);
    }
};

// The adjustment values in the form the loops use, set up once per frame.
struct Adjust {
    __m64 brightnessBytes;
    __m64 contrast4;     // c * 4: with luma pre-scaled by 128 the high half is (y - 96) * c / 128
    __m64 contrastBase;  // 96, plus the brightness when both apply
};

template <bool Bright, bool Contrast>
inline Adjust makeAdjust(const PictureAdjustConstants& a) {
    Adjust j{};
    __m64 bw = *reinterpret_cast<const __m64*>(a.brightnessWords);
    j.brightnessBytes = *reinterpret_cast<const __m64*>(a.brightnessBytes);
    j.contrast4 = _mm_slli_pi16(*reinterpret_cast<const __m64*>(a.contrastWords), 2);
    j.contrastBase = Bright ? _mm_add_pi16(lanes(kConstants.contrastPivot), bw) : lanes(kConstants.contrastPivot);
    return j;
}

// Eight luma bytes of a row, averaged with the next row if asked, adjusted.
template <class Avg, bool Average, bool Bright, bool Contrast>
inline __m64 lumaBytes(const uint8_t* y0, const uint8_t* y1, const Adjust& adj) {
    __m64 y = load8(y0);
    if constexpr (Average) {
        y = Avg::apply(y, load8(y1));
    }
    if constexpr (Contrast) {
        const __m64 zero = _mm_setzero_si64();
        const __m64 pivot = lanes(kConstants.contrastPivot);
        __m64 lo = _mm_unpacklo_pi8(y, zero);
        __m64 hi = _mm_unpackhi_pi8(y, zero);
        lo = _mm_mulhi_pi16(_mm_slli_pi16(_mm_sub_pi16(lo, pivot), 7), adj.contrast4);
        hi = _mm_mulhi_pi16(_mm_slli_pi16(_mm_sub_pi16(hi, pivot), 7), adj.contrast4);
        // One clamp at the end: the unsigned pack.
        lo = _mm_adds_pi16(lo, adj.contrastBase);
        hi = _mm_adds_pi16(hi, adj.contrastBase);
        y = _mm_packs_pu16(lo, hi);
    } else if constexpr (Bright) {
        // Into the signed range and back around the saturating add.
        const __m64 bias = lanes(kConstants.signBias);
        y = _mm_xor_si64(_mm_adds_pi8(_mm_xor_si64(y, bias), adj.brightnessBytes), bias);
    }
    return y;
}

// ---- YUY2: 16 pixels per step ------------------------------------------------

template <class Avg, bool Average, bool Bright, bool Contrast>
inline void yuy2Row(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb0, const uint8_t* cb1, const uint8_t* cr0,
                    const uint8_t* cr1, uint8_t* out, uint32_t steps, const Adjust& adj) {
    for (uint32_t s = 0; s < steps; ++s) {
        const __m64 ya = lumaBytes<Avg, Average, Bright, Contrast>(y0, y1, adj);
        const __m64 yb = lumaBytes<Avg, Average, Bright, Contrast>(y0 + 8, y1 + 8, adj);
        __m64 cb = load8(cb0), cr = load8(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load8(cb1));
            cr = Avg::apply(cr, load8(cr1));
        }
        const __m64 uvLo = _mm_unpacklo_pi8(cb, cr);
        const __m64 uvHi = _mm_unpackhi_pi8(cb, cr);
        store8(out, _mm_unpacklo_pi8(ya, uvLo));
        store8(out + 8, _mm_unpackhi_pi8(ya, uvLo));
        store8(out + 16, _mm_unpacklo_pi8(yb, uvHi));
        store8(out + 24, _mm_unpackhi_pi8(yb, uvHi));
        y0 += 16, y1 += 16, cb0 += 8, cb1 += 8, cr0 += 8, cr1 += 8, out += 32;
    }
}

// ---- RGB: 8 pixels per step --------------------------------------------------

// Even and odd pixels as words, back to bytes in pixel order, clamped.
inline __m64 interleaveClamped(__m64 even, __m64 odd) {
    const __m64 p = _mm_packs_pu16(even, odd);  // e0 e1 e2 e3 o0 o1 o2 o3
    return _mm_unpacklo_pi8(p, _mm_srli_si64(p, 32));
}

template <int Format>
inline void packRgb(__m64 r, __m64 g, __m64 b, uint8_t* out) {
    const __m64 zero = _mm_setzero_si64();
    if constexpr (Format == kOutputRgb32 || Format == kOutputRgb24) {
        const __m64 bgLo = _mm_unpacklo_pi8(b, g), bgHi = _mm_unpackhi_pi8(b, g);
        const __m64 r0Lo = _mm_unpacklo_pi8(r, zero), r0Hi = _mm_unpackhi_pi8(r, zero);
        const __m64 p01 = _mm_unpacklo_pi16(bgLo, r0Lo);
        const __m64 p23 = _mm_unpackhi_pi16(bgLo, r0Lo);
        const __m64 p45 = _mm_unpacklo_pi16(bgHi, r0Hi);
        const __m64 p67 = _mm_unpackhi_pi16(bgHi, r0Hi);
        if constexpr (Format == kOutputRgb32) {
            store8(out, p01), store8(out + 8, p23), store8(out + 16, p45), store8(out + 24, p67);
        } else {
            // Squeeze the zero byte of each pixel out: eight 4-byte pixels
            // into three 8-byte stores, exactly 24 bytes.
            const __m64 q0 = _mm_or_si64(
                _mm_or_si64(_mm_srli_si64(_mm_slli_si64(p01, 32), 32), _mm_slli_si64(_mm_srli_si64(p01, 32), 24)),
                _mm_slli_si64(p23, 48));
            const __m64 q1 = _mm_or_si64(
                _mm_or_si64(_mm_srli_si64(_mm_slli_si64(p23, 32), 48), _mm_slli_si64(_mm_srli_si64(p23, 32), 8)),
                _mm_or_si64(_mm_slli_si64(p45, 32), _mm_slli_si64(_mm_srli_si64(p45, 32), 56)));
            const __m64 q2 = _mm_or_si64(_mm_or_si64(_mm_srli_si64(p45, 40), _mm_srli_si64(_mm_slli_si64(p67, 32), 16)),
                                         _mm_slli_si64(_mm_srli_si64(p67, 32), 40));
            store8(out, q0), store8(out + 8, q1), store8(out + 16, q2);
        }
    } else {
        const __m64 rm = _mm_and_si64(r, lanes(kConstants.fiveBitField));
        const __m64 gm =
            _mm_and_si64(g, lanes(Format == kOutputRgb565 ? kConstants.sixBitField : kConstants.fiveBitField));
        constexpr int redShift = Format == kOutputRgb565 ? 0 : 1;  // red sits at bit 11 or 10
        constexpr int greenShift = Format == kOutputRgb565 ? 3 : 2;
        __m64 lo = _mm_srli_pi16(_mm_unpacklo_pi8(zero, rm), redShift);
        __m64 hi = _mm_srli_pi16(_mm_unpackhi_pi8(zero, rm), redShift);
        lo = _mm_or_si64(lo, _mm_slli_pi16(_mm_unpacklo_pi8(gm, zero), greenShift));
        hi = _mm_or_si64(hi, _mm_slli_pi16(_mm_unpackhi_pi8(gm, zero), greenShift));
        lo = _mm_or_si64(lo, _mm_srli_pi16(_mm_unpacklo_pi8(b, zero), 3));
        hi = _mm_or_si64(hi, _mm_srli_pi16(_mm_unpackhi_pi8(b, zero), 3));
        store8(out, lo), store8(out + 8, hi);
    }
}

// Eight pixels from eight luma bytes and four chroma samples held as words.
template <int Format, class Avg, bool Average, bool Bright, bool Contrast>
inline void rgbStep(const uint8_t* y0, const uint8_t* y1, __m64 cbWords, __m64 crWords, uint8_t* out,
                    const Adjust& adj) {
    const __m64 lowByte = lanes(kConstants.lowByteMask);
    const __m64 chromaOffset = lanes(kConstants.chromaOffset);
    __m64 y = lumaBytes<Avg, Average, Bright, Contrast>(y0, y1, adj);
    y = _mm_subs_pu8(y, lanes(kConstants.lumaOffset));
    const __m64 ysEven = _mm_mulhi_pi16(_mm_slli_pi16(_mm_and_si64(y, lowByte), 3), lanes(kConstants.yGain));
    const __m64 ysOdd = _mm_mulhi_pi16(_mm_slli_pi16(_mm_srli_pi16(y, 8), 3), lanes(kConstants.yGain));
    const __m64 u = _mm_slli_pi16(_mm_sub_pi16(cbWords, chromaOffset), 3);
    const __m64 v = _mm_slli_pi16(_mm_sub_pi16(crWords, chromaOffset), 3);
    const __m64 rt = _mm_mulhi_pi16(v, lanes(kConstants.crToR));
    const __m64 gt =
        _mm_add_pi16(_mm_mulhi_pi16(u, lanes(kConstants.cbToG)), _mm_mulhi_pi16(v, lanes(kConstants.crToG)));
    const __m64 bt = _mm_mulhi_pi16(u, lanes(kConstants.cbToB));
    const __m64 r = interleaveClamped(_mm_adds_pi16(ysEven, rt), _mm_adds_pi16(ysOdd, rt));
    const __m64 g = interleaveClamped(_mm_adds_pi16(ysEven, gt), _mm_adds_pi16(ysOdd, gt));
    const __m64 b = interleaveClamped(_mm_adds_pi16(ysEven, bt), _mm_adds_pi16(ysOdd, bt));
    packRgb<Format>(r, g, b, out);
}

// Two 8-pixel steps share one 8-byte chroma load; a row whose width is an odd
// multiple of 8 ends with a single step on a 4-byte load.
template <int Format, class Avg, bool Average, bool Bright, bool Contrast>
inline void rgbRow(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb0, const uint8_t* cb1, const uint8_t* cr0,
                   const uint8_t* cr1, uint8_t* out, uint32_t chromaWidth, const Adjust& adj) {
    constexpr uint32_t stepBytes = 8 * kFormatBytesPerPixel[Format];
    const __m64 zero = _mm_setzero_si64();
    for (uint32_t s = 0; s < chromaWidth / 8; ++s) {
        __m64 cb = load8(cb0), cr = load8(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load8(cb1));
            cr = Avg::apply(cr, load8(cr1));
        }
        rgbStep<Format, Avg, Average, Bright, Contrast>(y0, y1, _mm_unpacklo_pi8(cb, zero), _mm_unpacklo_pi8(cr, zero),
                                                        out, adj);
        rgbStep<Format, Avg, Average, Bright, Contrast>(y0 + 8, y1 + 8, _mm_unpackhi_pi8(cb, zero),
                                                        _mm_unpackhi_pi8(cr, zero), out + stepBytes, adj);
        y0 += 16, y1 += 16, cb0 += 8, cb1 += 8, cr0 += 8, cr1 += 8, out += 2 * stepBytes;
    }
    if (chromaWidth & 4) {
        __m64 cb = load4(cb0), cr = load4(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load4(cb1));
            cr = Avg::apply(cr, load4(cr1));
        }
        rgbStep<Format, Avg, Average, Bright, Contrast>(y0, y1, _mm_unpacklo_pi8(cb, zero), _mm_unpacklo_pi8(cr, zero),
                                                        out, adj);
    }
}

template <int Format, class Avg, bool Average, bool Bright, bool Contrast>
inline void convertRow(const ConverterFrameState& f, uint32_t lumaRow, uint32_t chromaRow, uint8_t* out,
                       const Adjust& adj) {
    const uint8_t* y0 = f.yPlane + size_t{lumaRow} * f.lumaPitch;
    const uint8_t* cb0 = f.cbPlane + size_t{chromaRow} * f.chromaPitch;
    const uint8_t* cr0 = f.crPlane + size_t{chromaRow} * f.chromaPitch;
    // The second rows are read only when averaging.
    const uint8_t* y1 = Average ? y0 + f.lumaPitch : y0;
    const uint8_t* cb1 = Average ? cb0 + f.chromaPitch : cb0;
    const uint8_t* cr1 = Average ? cr0 + f.chromaPitch : cr0;
    if constexpr (Format == kOutputYuy2) {
        yuy2Row<Avg, Average, Bright, Contrast>(y0, y1, cb0, cb1, cr0, cr1, out, f.chromaWidth / 8, adj);
    } else {
        rgbRow<Format, Avg, Average, Bright, Contrast>(y0, y1, cb0, cb1, cr0, cr1, out, f.chromaWidth, adj);
    }
}

// One whole frame. Blend = false keeps the rows; otherwise every row but the
// first and the last is the average of itself and the row below.
template <int Format, class Avg, bool Blend, bool Bright, bool Contrast>
void convertPicture(const ConverterFrameState& f, const PictureAdjustConstants& a) {
    const Adjust adj = makeAdjust<Bright, Contrast>(a);
    const ptrdiff_t advance = ptrdiff_t(2 * f.chromaWidth * kFormatBytesPerPixel[Format]) + f.rowStep;
    const uint32_t h = f.height;
    for (uint32_t r = 0; r < h; ++r) {
        uint8_t* out = f.destination + ptrdiff_t(r) * advance;
        if (!Blend) {
            convertRow<Format, Avg, false, Bright, Contrast>(f, r, r / 2, out, adj);
        } else if (r == 0) {
            convertRow<Format, Avg, false, Bright, Contrast>(f, 0, 0, out, adj);
        } else if (r == h - 1) {
            convertRow<Format, Avg, false, Bright, Contrast>(f, r, h / 2 - 1, out, adj);
        } else {
            convertRow<Format, Avg, true, Bright, Contrast>(f, r, (r - 1) / 2, out, adj);
        }
    }
    _mm_empty();
}

// Fills the given entries of one row, blending ones with the average Avg.
template <int Format, class Avg, int... Entries>
void fillEntries(OutputConverterTable& t, std::integer_sequence<int, Entries...>) {
    ((t.rows[Format][Entries] = &convertPicture<Format, Avg, (Entries >= 4), (Entries & 1) != 0, (Entries & 2) != 0>),
     ...);
}

template <class Avg, int... Entries>
void fillAllRows(OutputConverterTable& t, std::integer_sequence<int, Entries...> e) {
    fillEntries<kOutputYuy2, Avg>(t, e);
    fillEntries<kOutputRgb32, Avg>(t, e);
    fillEntries<kOutputRgb24, Avg>(t, e);
    fillEntries<kOutputRgb565, Avg>(t, e);
    fillEntries<kOutputRgb555, Avg>(t, e);
}

}  // namespace
}  // namespace vfilter::packed
