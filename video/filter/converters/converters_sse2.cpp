// The converters for SSE2: sixteen pixels per step in 128-bit operands, lane
// for lane the arithmetic of the MMX body (converters_packed_body.h), so every
// result is the reference's. A row whose width is an odd multiple of 8 ends
// with one 8-pixel step in the low halves of the operands.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>
#include <type_traits>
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

// The colours of a step before clamping, as words: even pixels (2k) and odd
// pixels (2k + 1) apart, lane k for pixel pair k. The packers clamp them with
// the unsigned byte pack and leave the even/odd split to their last shuffle,
// so no colour is first put back into pixel order on its own.
struct PairColours {
    __m128i re, ro, ge, go, be, bo;
};

inline void storeHigh8(uint8_t* p, __m128i v) { _mm_storeh_pi(reinterpret_cast<__m64*>(p), _mm_castsi128_ps(v)); }

// RGB24 from the three word streams of pixel pairs (B G | R B | G R per
// pair): lane k of the pair vectors holds pair k's 6 bytes and 2 spare ones,
// each pair goes out as one 8-byte store 6 bytes after the last, and the next
// store overwrites the spare bytes. Exact = the step ends the row: its last
// pair is stored as 4 + 2 bytes, so nothing behind the row is touched.
template <int Pixels, bool Exact>
inline void packRgb24(const PairColours& c, uint8_t* out) {
    const __m128i p1 = _mm_packus_epi16(c.be, c.re);                  // Be | Re
    const __m128i p2 = _mm_packus_epi16(c.ge, c.bo);                  // Ge | Bo
    const __m128i p3 = _mm_packus_epi16(c.go, c.ro);                  // Go | Ro
    const __m128i w0 = _mm_unpacklo_epi8(p1, p2);                     // Be Ge per pair
    const __m128i w1 = _mm_unpackhi_epi8(p1, p2);                     // Re Bo
    const __m128i w2 = _mm_unpacklo_epi8(p3, _mm_srli_si128(p3, 8));  // Go Ro
    const __m128i a = _mm_unpacklo_epi16(w0, w1), spare = _mm_unpacklo_epi16(w2, w2);
    __m128i pairs[4] = {_mm_unpacklo_epi32(a, spare), _mm_unpackhi_epi32(a, spare)};
    if constexpr (Pixels == 16) {
        const __m128i aHi = _mm_unpackhi_epi16(w0, w1), spareHi = _mm_unpackhi_epi16(w2, w2);
        pairs[2] = _mm_unpacklo_epi32(aHi, spareHi);
        pairs[3] = _mm_unpackhi_epi32(aHi, spareHi);
    }
    constexpr int vectors = Pixels / 4;
#pragma GCC unroll 4
    for (int v = 0; v < vectors; ++v) {
        store8(out + 12 * v, pairs[v]);
        if (!Exact || v < vectors - 1) {
            storeHigh8(out + 12 * v + 6, pairs[v]);
        } else {
            const __m128i last = _mm_unpackhi_epi64(pairs[v], pairs[v]);
            store4(out + 12 * v + 6, last);
            const uint16_t tail = uint16_t(_mm_extract_epi16(last, 2));
            std::memcpy(out + 12 * v + 10, &tail, 2);
        }
    }
}

// Pixels = 16, or 8 for the tail step (lanes 0-3 of the pair colours).
template <int Format, int Pixels, bool Exact>
inline void packRgb(const PairColours& c, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    if constexpr (Format == kOutputRgb24) {
        packRgb24<Pixels, Exact>(c, out);
    } else if constexpr (Format == kOutputRgb32) {
        const __m128i b = _mm_packus_epi16(c.be, c.bo), g = _mm_packus_epi16(c.ge, c.go);
        const __m128i bgEven = _mm_unpacklo_epi8(b, g), bgOdd = _mm_unpackhi_epi8(b, g);
        // Red is clamped where it stands, as the word that also holds the zero byte.
        const __m128i rEven = _mm_min_epi16(_mm_max_epi16(c.re, zero), words(255));
        const __m128i rOdd = _mm_min_epi16(_mm_max_epi16(c.ro, zero), words(255));
        // Pixels 0 2 4 6 and 1 3 5 7, then joined in order.
        const __m128i even = _mm_unpacklo_epi16(bgEven, rEven), odd = _mm_unpacklo_epi16(bgOdd, rOdd);
        store16(out, _mm_unpacklo_epi32(even, odd));
        store16(out + 16, _mm_unpackhi_epi32(even, odd));
        if constexpr (Pixels == 16) {
            const __m128i evenHi = _mm_unpackhi_epi16(bgEven, rEven), oddHi = _mm_unpackhi_epi16(bgOdd, rOdd);
            store16(out + 32, _mm_unpacklo_epi32(evenHi, oddHi));
            store16(out + 48, _mm_unpackhi_epi32(evenHi, oddHi));
        }
    } else {
        const __m128i r = _mm_packus_epi16(c.re, c.ro), g = _mm_packus_epi16(c.ge, c.go);
        const __m128i b = _mm_packus_epi16(c.be, c.bo);
        // Each word's low and high byte built byte-wise on all sixteen pixels
        // at once (a word shift, then a mask for what crossed into the other
        // byte), then joined into words.
        __m128i low, high;
        if constexpr (Format == kOutputRgb565) {  // RRRRRGGG GGGBBBBB
            low = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(b, 3), bytes(0x1F)),
                               _mm_and_si128(_mm_slli_epi16(g, 3), bytes(0xE0)));
            high = _mm_or_si128(_mm_and_si128(r, bytes(0xF8)), _mm_and_si128(_mm_srli_epi16(g, 5), bytes(0x07)));
        } else {  // 0RRRRRGG GGGBBBBB
            low = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(b, 3), bytes(0x1F)),
                               _mm_and_si128(_mm_slli_epi16(g, 2), bytes(0xE0)));
            high = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(r, 1), bytes(0x7C)),
                                _mm_and_si128(_mm_srli_epi16(g, 6), bytes(0x03)));
        }
        const __m128i even = _mm_unpacklo_epi8(low, high), odd = _mm_unpackhi_epi8(low, high);
        store16(out, _mm_unpacklo_epi16(even, odd));
        if constexpr (Pixels == 16) store16(out + 16, _mm_unpackhi_epi16(even, odd));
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
template <int Format, int Pixels, bool Exact, class Avg, bool Average, bool Bright, bool Contrast>
inline void rgbStep(__m128i y, __m128i yBelow, const ChromaTerms& t, uint8_t* out, const Adjust& adj) {
    const __m128i times8 = words(0x07F8);  // a luma byte moved to bits 3-10 of its word
    const __m128i gain = words(kYGain);
    y = _mm_subs_epu8(lumaBytes<Avg, Average, Bright, Contrast>(y, yBelow, adj), bytes(kLumaOffset));
    const __m128i ysEven = _mm_mulhi_epi16(_mm_and_si128(_mm_slli_epi16(y, 3), times8), gain);
    const __m128i ysOdd = _mm_mulhi_epi16(_mm_and_si128(_mm_srli_epi16(y, 5), times8), gain);
    const PairColours c{_mm_adds_epi16(ysEven, t.r), _mm_adds_epi16(ysOdd, t.r),  _mm_adds_epi16(ysEven, t.g),
                        _mm_adds_epi16(ysOdd, t.g),  _mm_adds_epi16(ysEven, t.b), _mm_adds_epi16(ysOdd, t.b)};
    packRgb<Format, Pixels, Exact>(c, out);
}

// What a step needs of its chroma samples, formed once for both rows that
// share them: YUY2's Cb Cr byte pairs, or the RGB colours' chroma terms.
template <int Format>
inline auto stepChroma(__m128i cb, __m128i cr) {
    if constexpr (Format == kOutputYuy2) {
        return _mm_unpacklo_epi8(cb, cr);
    } else {
        return chromaTerms(cb, cr);
    }
}

// YUY2: each luma byte followed by the Cb or Cr of its pixel pair.
template <int Pixels, class Avg, bool Average, bool Bright, bool Contrast>
inline void yuy2Step(__m128i y, __m128i yBelow, __m128i chromaPairs, uint8_t* out, const Adjust& adj) {
    y = lumaBytes<Avg, Average, Bright, Contrast>(y, yBelow, adj);
    store16(out, _mm_unpacklo_epi8(y, chromaPairs));
    if constexpr (Pixels == 16) store16(out + 16, _mm_unpackhi_epi8(y, chromaPairs));
}

template <int Format, int Pixels, bool Exact, class Avg, bool Average, bool Bright, bool Contrast, class Chroma>
inline void pixelStep(__m128i y, __m128i yBelow, const Chroma& chroma, uint8_t* out, const Adjust& adj) {
    if constexpr (Format == kOutputYuy2) {
        yuy2Step<Pixels, Avg, Average, Bright, Contrast>(y, yBelow, chroma, out, adj);
    } else {
        rgbStep<Format, Pixels, Exact, Avg, Average, Bright, Contrast>(y, yBelow, chroma, out, adj);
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
    constexpr uint32_t stepBytes = 16 * kFormatBytesPerPixel[Format];
    const uint32_t steps = f.chromaWidth / 8;
    const bool halfStep = (f.chromaWidth & 4) != 0;
    auto step = [&](auto exact) {
        __m128i cb = load8(cb0), cr = load8(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load8(cb1));
            cr = Avg::apply(cr, load8(cr1));
        }
        pixelStep<Format, 16, decltype(exact)::value, Avg, Average, Bright, Contrast>(
            load16(y0), Average ? load16(y1) : __m128i{}, stepChroma<Format>(cb, cr), out, adj);
        y0 += 16, y1 += 16, cb0 += 8, cb1 += 8, cr0 += 8, cr1 += 8, out += stepBytes;
    };
    // Only a step that ends the row must keep its stores inside it.
    for (uint32_t s = 1; s < steps; ++s) step(std::false_type{});
    if (steps != 0) {
        if (halfStep)
            step(std::false_type{});
        else
            step(std::true_type{});
    }
    if (halfStep) {
        __m128i cb = load4(cb0), cr = load4(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load4(cb1));
            cr = Avg::apply(cr, load4(cr1));
        }
        pixelStep<Format, 8, true, Avg, Average, Bright, Contrast>(load8(y0), Average ? load8(y1) : __m128i{},
                                                                   stepChroma<Format>(cb, cr), out, adj);
    }
}

// Two picture rows that share their chroma: kept rows 2i and 2i + 1, or
// blended rows 2i + 1 and 2i + 2 (chroma rows i and i + 1 averaged, luma rows
// 2i + 1 to 2i + 3). The chroma terms are formed once for both rows.
template <int Format, class Avg, bool Average, bool Bright, bool Contrast>
inline void convertRowPair(const ConverterFrameState& f, uint32_t lumaRow, uint32_t chromaRow, uint8_t* out0,
                           uint8_t* out1, const Adjust& adj) {
    const uint8_t* y0 = f.yPlane + size_t{lumaRow} * f.lumaPitch;
    const uint8_t* y1 = y0 + f.lumaPitch;
    const uint8_t* y2 = Average ? y1 + f.lumaPitch : y1;  // read only when averaging
    const uint8_t* cb0 = f.cbPlane + size_t{chromaRow} * f.chromaPitch;
    const uint8_t* cr0 = f.crPlane + size_t{chromaRow} * f.chromaPitch;
    const uint8_t* cb1 = Average ? cb0 + f.chromaPitch : cb0;
    const uint8_t* cr1 = Average ? cr0 + f.chromaPitch : cr0;
    constexpr uint32_t stepBytes = 16 * kFormatBytesPerPixel[Format];
    const uint32_t steps = f.chromaWidth / 8;
    const bool halfStep = (f.chromaWidth & 4) != 0;
    auto step = [&](auto exact) {
        constexpr bool Exact = decltype(exact)::value;
        __m128i cb = load8(cb0), cr = load8(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load8(cb1));
            cr = Avg::apply(cr, load8(cr1));
        }
        const auto t = stepChroma<Format>(cb, cr);
        const __m128i middle = load16(y1);
        pixelStep<Format, 16, Exact, Avg, Average, Bright, Contrast>(load16(y0), middle, t, out0, adj);
        pixelStep<Format, 16, Exact, Avg, Average, Bright, Contrast>(middle, Average ? load16(y2) : __m128i{}, t, out1,
                                                                     adj);
        y0 += 16, y1 += 16, y2 += 16, cb0 += 8, cb1 += 8, cr0 += 8, cr1 += 8, out0 += stepBytes, out1 += stepBytes;
    };
    for (uint32_t s = 1; s < steps; ++s) step(std::false_type{});
    if (steps != 0) {
        if (halfStep)
            step(std::false_type{});
        else
            step(std::true_type{});
    }
    if (halfStep) {
        __m128i cb = load4(cb0), cr = load4(cr0);
        if constexpr (Average) {
            cb = Avg::apply(cb, load4(cb1));
            cr = Avg::apply(cr, load4(cr1));
        }
        const auto t = stepChroma<Format>(cb, cr);
        const __m128i middle = load8(y1);
        pixelStep<Format, 8, true, Avg, Average, Bright, Contrast>(load8(y0), middle, t, out0, adj);
        pixelStep<Format, 8, true, Avg, Average, Bright, Contrast>(middle, Average ? load8(y2) : __m128i{}, t, out1,
                                                                   adj);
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
            convertRowPair<Format, Avg, false, Bright, Contrast>(f, r, r / 2, out, out + advance, adj);
        }
        if (r < h)
            convertRow<Format, Avg, false, Bright, Contrast>(f, r, r / 2, f.destination + ptrdiff_t(r) * advance, adj);
        return;
    }
    if (h == 0) return;
    convertRow<Format, Avg, false, Bright, Contrast>(f, 0, 0, f.destination, adj);
    if (h == 1) return;
    // Rows 1 and 2, 3 and 4, ... blend the same two chroma rows.
    uint32_t r = 1;
    for (; r + 2 < h; r += 2) {
        uint8_t* out = f.destination + ptrdiff_t(r) * advance;
        convertRowPair<Format, Avg, true, Bright, Contrast>(f, r, (r - 1) / 2, out, out + advance, adj);
    }
    if (r + 1 < h)
        convertRow<Format, Avg, true, Bright, Contrast>(f, r, (r - 1) / 2, f.destination + ptrdiff_t(r) * advance, adj);
    convertRow<Format, Avg, false, Bright, Contrast>(f, h - 1, h / 2 - 1, f.destination + ptrdiff_t(h - 1) * advance,
                                                     adj);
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

void fillRowsSse2(OutputConverterTable& table) {
    const auto entries = std::make_integer_sequence<int, kConverterEntryCount>{};
    fillRow<kOutputYuy2>(table, entries);
    fillRow<kOutputRgb32>(table, entries);
    fillRow<kOutputRgb24>(table, entries);
    fillRow<kOutputRgb565>(table, entries);
    fillRow<kOutputRgb555>(table, entries);
}

}  // namespace vfilter
