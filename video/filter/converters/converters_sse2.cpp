// The RGB converters for SSE2: sixteen pixels per step in 128-bit operands,
// lane for lane the arithmetic of the MMX body (converters_packed_body.h), so
// every result is the reference's. A row whose width is an odd multiple of 8
// ends with one 8-pixel step in the low halves of the operands.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "video/filter/converters/converter_constants.h"
#include "video/filter/converters/converter_kernels.h"
#include "video/filter/converters/converter_state.h"

namespace vfilter {
namespace {

inline __m128i words(int v) { return _mm_set1_epi16(int16_t(v)); }
inline __m128i bytes(int v) { return _mm_set1_epi8(int8_t(v)); }

inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i load4(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline void store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }
inline void store4(uint8_t* p, __m128i v) {
    const int32_t w = _mm_cvtsi128_si32(v);
    std::memcpy(p, &w, 4);
}

// (a + b + 1) / 2 per byte.
struct RoundedAvg {
    static __m128i apply(__m128i a, __m128i b) { return _mm_avg_epu8(a, b); }
};
// a / 2 + b / 2 + 1 per byte: bit 0 cleared, then one shift halves them all.
struct HalvesAvg {
    static __m128i apply(__m128i a, __m128i b) {
        const __m128i mask = bytes(0xFE);
        a = _mm_srli_epi64(_mm_and_si128(a, mask), 1);
        b = _mm_srli_epi64(_mm_and_si128(b, mask), 1);
        return _mm_add_epi8(_mm_add_epi8(a, b), bytes(1));
    }
};

struct Adjust {
    __m128i brightnessBytes;
    __m128i contrast4;     // c * 4: with luma pre-scaled by 128 the high half is (y - 96) * c / 128
    __m128i contrastBase;  // 96, plus the brightness when both apply
};

template <bool Bright>
Adjust makeAdjust(const PictureAdjustConstants& a) {
    const __m128i bw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.brightnessWords));
    const __m128i bb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.brightnessBytes));
    const __m128i cw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a.contrastWords));
    Adjust j;
    j.brightnessBytes = _mm_unpacklo_epi64(bb, bb);
    j.contrast4 = _mm_slli_epi16(_mm_unpacklo_epi64(cw, cw), 2);
    j.contrastBase = Bright ? _mm_add_epi16(words(kContrastPivot), _mm_unpacklo_epi64(bw, bw)) : words(kContrastPivot);
    return j;
}

// Luma bytes of a row, averaged with the next row if asked, adjusted.
template <class Avg, bool Average, bool Bright, bool Contrast>
inline __m128i lumaBytes(__m128i y, __m128i below, const Adjust& adj) {
    if constexpr (Average) y = Avg::apply(y, below);
    if constexpr (Contrast) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i pivot = words(kContrastPivot);
        __m128i lo = _mm_unpacklo_epi8(y, zero);
        __m128i hi = _mm_unpackhi_epi8(y, zero);
        lo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(lo, pivot), 7), adj.contrast4);
        hi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(hi, pivot), 7), adj.contrast4);
        y = _mm_packus_epi16(_mm_adds_epi16(lo, adj.contrastBase), _mm_adds_epi16(hi, adj.contrastBase));
    } else if constexpr (Bright) {
        const __m128i bias = bytes(0x80);
        y = _mm_xor_si128(_mm_adds_epi8(_mm_xor_si128(y, bias), adj.brightnessBytes), bias);
    }
    return y;
}

// Even and odd pixels as words, back to bytes in pixel order, clamped.
inline __m128i interleaveClamped(__m128i even, __m128i odd) {
    const __m128i p = _mm_packus_epi16(even, odd);  // e0..e7 o0..o7
    return _mm_unpacklo_epi8(p, _mm_srli_si128(p, 8));
}

// Four 4-byte pixels (zero fourth byte) squeezed to two 6-byte pairs, one at
// the bottom of each 64-bit half.
inline __m128i squeezePairs(__m128i p) {
    const __m128i low = _mm_set_epi32(0, 0x00FFFFFF, 0, 0x00FFFFFF);
    const __m128i high = _mm_set_epi32(0x0000FFFF, int32_t(0xFF000000), 0x0000FFFF, int32_t(0xFF000000));
    return _mm_or_si128(_mm_and_si128(p, low), _mm_and_si128(_mm_srli_epi64(p, 8), high));
}

// Four 4-byte pixels (zero fourth byte) squeezed to 12 bytes at the bottom.
inline __m128i squeezeQuad(__m128i p) {
    const __m128i pairs = squeezePairs(p);
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// Pixels = 16, or 8 for the tail step (the low halves of r, g, b).
template <int Format, int Pixels>
inline void packRgb(__m128i r, __m128i g, __m128i b, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Format == kOutputRgb32 || Format == kOutputRgb24) {
        const __m128i bgLo = _mm_unpacklo_epi8(b, g), bgHi = _mm_unpackhi_epi8(b, g);
        const __m128i r0Lo = _mm_unpacklo_epi8(r, zero), r0Hi = _mm_unpackhi_epi8(r, zero);
        const __m128i p[4] = {_mm_unpacklo_epi16(bgLo, r0Lo), _mm_unpackhi_epi16(bgLo, r0Lo),
                              _mm_unpacklo_epi16(bgHi, r0Hi), _mm_unpackhi_epi16(bgHi, r0Hi)};
        constexpr int quads = Pixels / 4;
        if constexpr (Format == kOutputRgb32) {
#pragma GCC unroll 4
            for (int q = 0; q < quads; ++q) store16(out + 16 * q, p[q]);
        } else if constexpr (Pixels == 16) {
            // Each quad squeezed to 12 bytes at the bottom of a register,
            // then the four joined into three whole 16-byte stores.
            const __m128i q0 = squeezeQuad(p[0]), q1 = squeezeQuad(p[1]);
            const __m128i q2 = squeezeQuad(p[2]), q3 = squeezeQuad(p[3]);
            store16(out, _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
            store16(out + 16, _mm_or_si128(_mm_srli_si128(q1, 4), _mm_slli_si128(q2, 8)));
            store16(out + 32, _mm_or_si128(_mm_srli_si128(q2, 8), _mm_slli_si128(q3, 4)));
        } else {
            // The tail step: pairs of pixels, 6 bytes each, by 8-byte stores
            // whose last two bytes the next store overwrites; the last pair
            // exactly, 4 + 2.
#pragma GCC unroll 2
            for (int q = 0; q < quads; ++q) {
                const __m128i pairs = squeezePairs(p[q]);
                uint8_t* at = out + 12 * q;
                store8(at, pairs);
                const __m128i last = _mm_unpackhi_epi64(pairs, pairs);
                if (q < quads - 1) {
                    store8(at + 6, last);
                } else {
                    store4(at + 6, last);
                    const uint16_t tail = uint16_t(_mm_extract_epi16(last, 2));
                    std::memcpy(at + 10, &tail, 2);
                }
            }
        }
    } else {
        const __m128i rm = _mm_and_si128(r, bytes(0xF8));
        const __m128i gm = _mm_and_si128(g, bytes(Format == kOutputRgb565 ? 0xFC : 0xF8));
        constexpr int redShift = Format == kOutputRgb565 ? 0 : 1;  // red sits at bit 11 or 10
        constexpr int greenShift = Format == kOutputRgb565 ? 3 : 2;
        __m128i lo = _mm_srli_epi16(_mm_unpacklo_epi8(zero, rm), redShift);
        lo = _mm_or_si128(lo, _mm_slli_epi16(_mm_unpacklo_epi8(gm, zero), greenShift));
        lo = _mm_or_si128(lo, _mm_srli_epi16(_mm_unpacklo_epi8(b, zero), 3));
        store16(out, lo);
        if constexpr (Pixels == 16) {
            __m128i hi = _mm_srli_epi16(_mm_unpackhi_epi8(zero, rm), redShift);
            hi = _mm_or_si128(hi, _mm_slli_epi16(_mm_unpackhi_epi8(gm, zero), greenShift));
            hi = _mm_or_si128(hi, _mm_srli_epi16(_mm_unpackhi_epi8(b, zero), 3));
            store16(out + 16, hi);
        }
    }
}

// The chroma part of R, G and B for the pixel pairs of a step: one set for
// both luma rows that share a chroma row.
struct ChromaTerms {
    __m128i r, g, b;
};
inline ChromaTerms chromaTerms(__m128i cb, __m128i cr) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i chromaOffset = words(kChromaOffset);
    const __m128i u = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(cb, zero), chromaOffset), 3);
    const __m128i v = _mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(cr, zero), chromaOffset), 3);
    return {_mm_mulhi_epi16(v, words(kCrToR)),
            _mm_add_epi16(_mm_mulhi_epi16(u, words(kCbToG)), _mm_mulhi_epi16(v, words(kCrToG))),
            _mm_mulhi_epi16(u, words(kCbToB))};
}

// Pixels pixels from as many luma bytes and the chroma terms of half as many
// chroma samples.
template <int Format, int Pixels, class Avg, bool Average, bool Bright, bool Contrast>
inline void rgbStep(__m128i y, __m128i yBelow, const ChromaTerms& t, uint8_t* out, const Adjust& adj) {
    const __m128i lowByte = words(0x00FF);
    const __m128i gain = words(kYGain);
    y = _mm_subs_epu8(lumaBytes<Avg, Average, Bright, Contrast>(y, yBelow, adj), bytes(kLumaOffset));
    const __m128i ysEven = _mm_mulhi_epi16(_mm_slli_epi16(_mm_and_si128(y, lowByte), 3), gain);
    const __m128i ysOdd = _mm_mulhi_epi16(_mm_slli_epi16(_mm_srli_epi16(y, 8), 3), gain);
    const __m128i r = interleaveClamped(_mm_adds_epi16(ysEven, t.r), _mm_adds_epi16(ysOdd, t.r));
    const __m128i g = interleaveClamped(_mm_adds_epi16(ysEven, t.g), _mm_adds_epi16(ysOdd, t.g));
    const __m128i b = interleaveClamped(_mm_adds_epi16(ysEven, t.b), _mm_adds_epi16(ysOdd, t.b));
    packRgb<Format, Pixels>(r, g, b, out);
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
    constexpr uint32_t stepBytes = 16 * kFormatBytesPerPixel[Format];
    for (uint32_t s = 0; s < f.chromaWidth / 8; ++s) {
        __m128i cb = load8(cb0), cr = load8(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load8(cb1));
            cr = Avg::apply(cr, load8(cr1));
        }
        rgbStep<Format, 16, Avg, Average, Bright, Contrast>(load16(y0), Average ? load16(y1) : __m128i{},
                                                            chromaTerms(cb, cr), out, adj);
        y0 += 16, y1 += 16, cb0 += 8, cb1 += 8, cr0 += 8, cr1 += 8, out += stepBytes;
    }
    if (f.chromaWidth & 4) {
        __m128i cb = load4(cb0), cr = load4(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load4(cb1));
            cr = Avg::apply(cr, load4(cr1));
        }
        rgbStep<Format, 8, Avg, Average, Bright, Contrast>(load8(y0), Average ? load8(y1) : __m128i{},
                                                           chromaTerms(cb, cr), out, adj);
    }
}

// Two picture rows that share a chroma row (rows kept, not blended): the
// chroma terms are formed once for both.
template <int Format, bool Bright, bool Contrast>
inline void convertRowPair(const ConverterFrameState& f, uint32_t lumaRow, uint8_t* out0, uint8_t* out1,
                           const Adjust& adj) {
    const uint8_t* y0 = f.yPlane + size_t{lumaRow} * f.lumaPitch;
    const uint8_t* y1 = y0 + f.lumaPitch;
    const uint8_t* cb = f.cbPlane + size_t{lumaRow / 2} * f.chromaPitch;
    const uint8_t* cr = f.crPlane + size_t{lumaRow / 2} * f.chromaPitch;
    constexpr uint32_t stepBytes = 16 * kFormatBytesPerPixel[Format];
    for (uint32_t s = 0; s < f.chromaWidth / 8; ++s) {
        const ChromaTerms t = chromaTerms(load8(cb), load8(cr));
        rgbStep<Format, 16, RoundedAvg, false, Bright, Contrast>(load16(y0), __m128i{}, t, out0, adj);
        rgbStep<Format, 16, RoundedAvg, false, Bright, Contrast>(load16(y1), __m128i{}, t, out1, adj);
        y0 += 16, y1 += 16, cb += 8, cr += 8, out0 += stepBytes, out1 += stepBytes;
    }
    if (f.chromaWidth & 4) {
        const ChromaTerms t = chromaTerms(load4(cb), load4(cr));
        rgbStep<Format, 8, RoundedAvg, false, Bright, Contrast>(load8(y0), __m128i{}, t, out0, adj);
        rgbStep<Format, 8, RoundedAvg, false, Bright, Contrast>(load8(y1), __m128i{}, t, out1, adj);
    }
}

// One whole frame. Blend = false keeps the rows; otherwise every row but the
// first and the last is the average of itself and the row below.
template <int Format, class Avg, bool Blend, bool Bright, bool Contrast>
void convertPicture(const ConverterFrameState& f, const PictureAdjustConstants& a) {
    const Adjust adj = makeAdjust<Bright>(a);
    const ptrdiff_t advance = ptrdiff_t(2 * f.chromaWidth * kFormatBytesPerPixel[Format]) + f.rowStep;
    const uint32_t h = f.height;
    if constexpr (!Blend) {
        uint32_t r = 0;
        for (; r + 1 < h; r += 2) {
            uint8_t* out = f.destination + ptrdiff_t(r) * advance;
            convertRowPair<Format, Bright, Contrast>(f, r, out, out + advance, adj);
        }
        if (r < h)
            convertRow<Format, Avg, false, Bright, Contrast>(f, r, r / 2, f.destination + ptrdiff_t(r) * advance, adj);
        return;
    }
    for (uint32_t r = 0; r < h; ++r) {
        uint8_t* out = f.destination + ptrdiff_t(r) * advance;
        if (r == 0) {
            convertRow<Format, Avg, false, Bright, Contrast>(f, 0, 0, out, adj);
        } else if (r == h - 1) {
            convertRow<Format, Avg, false, Bright, Contrast>(f, r, h / 2 - 1, out, adj);
        } else {
            convertRow<Format, Avg, true, Bright, Contrast>(f, r, (r - 1) / 2, out, adj);
        }
    }
}

// Entries 0-3 keep the rows, 4-7 blend with the rounded average, 8-11 with
// the halves-and-one average.
template <int Format, int... Entries>
void fillRow(OutputConverterTable& t, std::integer_sequence<int, Entries...>) {
    ((t.rows[Format][Entries] =
          Entries < 8 ? &convertPicture<Format, RoundedAvg, (Entries >= 4), (Entries & 1) != 0, (Entries & 2) != 0>
                      : &convertPicture<Format, HalvesAvg, true, (Entries & 1) != 0, (Entries & 2) != 0>),
     ...);
}

}  // namespace

void fillRgbRowsSse2(OutputConverterTable& table) {
    const auto entries = std::make_integer_sequence<int, kConverterEntryCount>{};
    fillRow<kOutputRgb32>(table, entries);
    fillRow<kOutputRgb24>(table, entries);
    fillRow<kOutputRgb565>(table, entries);
    fillRow<kOutputRgb555>(table, entries);
}

}  // namespace vfilter
