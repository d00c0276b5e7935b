/*
 * Blends runs of subpicture pixels into the output buffer with a 4-bit weight k, as (colour * k +
 * old * (16 - k)) >> 4, where k 0 leaves the run alone and k 15 writes the colour outright.
 * spuBlendState picks one of four palette entries by the pixel's low two bits, and prepareSpuBlend
 * fills repeating byte and word tables for YUY2, RGB32 and RGB24. spuBlender hands out the
 * per-format routine, either plain or, with a CPU level of 0 or more, from the MMX or SSE2 table.
 * The plain 16-bit routines spread each word so that one multiply weights all three fields.
 */
#include "video/filter/converters/spu_blend.h"

#include <cstring>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/spu_blend_kernels.h"

namespace vfilter {

SpuBlendState spuBlendState(const SpuColourSet& set, uint32_t pixelValue, uint32_t contrast, bool startsPair) {
    // Only the low two bits choose the palette entry, and k keeps the low four bits of contrast, 0
    // to 15.
    const uint32_t i = pixelValue & 3;
    return SpuBlendState{static_cast<int32_t>(contrast & 15),
                         set.luma[i],
                         set.chroma2[i],
                         set.chroma3[i],
                         set.blue[i],
                         set.green[i],
                         set.red[i],
                         set.word565[i],
                         set.word555[i],
                         startsPair,
                         {},
                         {},
                         {}};
}

void prepareSpuBlend(SpuBlendState& s, int32_t outputFormat) {
    uint8_t pattern[4];
    uint32_t period = 4;
    bool keepsFourth = false;
    switch (outputFormat) {
        case kOutputYuy2:
            // A YUY2 pixel pair is luma, chroma2, luma, chroma3, so the pattern repeats every four
            // bytes.
            pattern[0] = uint8_t(s.luma), pattern[2] = uint8_t(s.luma);
            pattern[1] = uint8_t(s.chroma2), pattern[3] = uint8_t(s.chroma3);
            break;
        case kOutputRgb32:
            pattern[0] = uint8_t(s.blue), pattern[1] = uint8_t(s.green), pattern[2] = uint8_t(s.red), pattern[3] = 0;
            // The fourth RGB32 byte gets add 0 and weight 16 below, so (0 + x * 16) >> 4 leaves it
            // as it was.
            keepsFourth = true;
            break;
        case kOutputRgb24:
            pattern[0] = uint8_t(s.blue), pattern[1] = uint8_t(s.green), pattern[2] = uint8_t(s.red);
            period = 3;
            break;
        default: return;  // the 16-bit blenders need no tables
    }
    const uint32_t k = uint32_t(s.k & 15);
    for (uint32_t i = 0; i < period; ++i) {
        const bool kept = keepsFourth && i == 3;
        s.fillBytes[i] = pattern[i];
        // With k 8 and pattern 200: add 1600, weight 8.
        s.addWords[i] = uint16_t(kept ? 0 : pattern[i] * k);
        s.weightWords[i] = uint16_t(kept ? 16 : 16 - k);
    }
    // Tiles the first period entries over the table: for RGB24, entry 5 copies entry 2, red.
    for (uint32_t i = period; i < kSpuPatternTable; ++i) {
        s.fillBytes[i] = s.fillBytes[i - period];
        s.addWords[i] = s.addWords[i - period];
        s.weightWords[i] = s.weightWords[i - period];
    }
}

namespace {

// Spreading keeps red and blue in the low half and moves green to the high half, leaving at least
// four spare bits above each field for the weighted sum.
constexpr uint32_t kSpread565 = 0x07E0F81Fu;
constexpr uint32_t kSpread555 = 0x03E07C1Fu;

inline uint16_t load16(const uint8_t* p) {
    uint16_t w;
    std::memcpy(&w, p, 2);
    return w;
}

inline void store16(uint8_t* p, uint32_t w) {
    const uint16_t v = static_cast<uint16_t>(w);
    std::memcpy(p, &v, 2);
}

inline uint32_t spread(uint32_t w, uint32_t mask) { return (w | w << 16) & mask; }

// The colour side is multiplied by k once per run. Each field's fraction
// bits are masked off again after the shift, or they would land in the
// field below when the halves are folded.
template <uint32_t Mask>
void blendWords(uint8_t* p, int32_t count, uint32_t colour, int32_t k) {
    // Full weight writes the colour itself rather than (15 * colour + old) >> 4.
    if (k == 15) {
        for (int32_t n = 0; n < count; ++n, p += 2) store16(p, colour);
        return;
    }
    const uint32_t c = spread(colour, Mask) * uint32_t(k);
    const uint32_t ik = uint32_t(16 - k);
    for (int32_t n = 0; n < count; ++n, p += 2) {
        const uint32_t r = ((c + spread(load16(p), Mask) * ik) >> 4) & Mask;
        // Folding brings green back down, and store16 drops the copy left in the high half.
        store16(p, r | r >> 16);
    }
}

}  // namespace

void blendSpuRunYuy2(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    // Chroma of the current pixel and of the one after it.
    int32_t now = s.startsPair ? s.chroma2 : s.chroma3;
    int32_t next = s.startsPair ? s.chroma3 : s.chroma2;
    if (s.k == 15) {
        for (int32_t n = 0; n < count; ++n, p += 2) {
            p[0] = static_cast<uint8_t>(s.luma);
            p[1] = static_cast<uint8_t>(now);
            const int32_t t = now;
            now = next, next = t;
        }
        return;
    }
    const int32_t ik = 16 - s.k;
    // With k 8 and luma 235 over an old 16: (1880 + 128) >> 4 = 125.
    const int32_t y = s.luma * s.k;
    int32_t cNow = now * s.k, cNext = next * s.k;
    for (int32_t n = 0; n < count; ++n, p += 2) {
        p[0] = static_cast<uint8_t>((y + p[0] * ik) >> 4);
        p[1] = static_cast<uint8_t>((cNow + p[1] * ik) >> 4);
        const int32_t t = cNow;
        cNow = cNext, cNext = t;
    }
}

void blendSpuRunRgb32(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    if (s.k == 15) {
        // Unlike the blended path, which leaves the fourth byte alone, the opaque path writes it
        // as 0.
        const uint8_t px[4] = {uint8_t(s.blue), uint8_t(s.green), uint8_t(s.red), 0};
        for (int32_t n = 0; n < count; ++n, p += 4) std::memcpy(p, px, 4);
        return;
    }
    const int32_t ik = 16 - s.k, b = s.blue * s.k, g = s.green * s.k, r = s.red * s.k;
    for (int32_t n = 0; n < count; ++n, p += 4) {
        p[0] = static_cast<uint8_t>((b + p[0] * ik) >> 4);
        p[1] = static_cast<uint8_t>((g + p[1] * ik) >> 4);
        p[2] = static_cast<uint8_t>((r + p[2] * ik) >> 4);
    }
}

void blendSpuRunRgb24(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    if (s.k == 15) {
        for (int32_t n = 0; n < count; ++n, p += 3) {
            p[0] = uint8_t(s.blue), p[1] = uint8_t(s.green), p[2] = uint8_t(s.red);
        }
        return;
    }
    const int32_t ik = 16 - s.k, b = s.blue * s.k, g = s.green * s.k, r = s.red * s.k;
    for (int32_t n = 0; n < count; ++n, p += 3) {
        p[0] = static_cast<uint8_t>((b + p[0] * ik) >> 4);
        p[1] = static_cast<uint8_t>((g + p[1] * ik) >> 4);
        p[2] = static_cast<uint8_t>((r + p[2] * ik) >> 4);
    }
}

void blendSpuRunRgb565(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    blendWords<kSpread565>(p, count, s.word565 & 0xFFFF, s.k);
}

void blendSpuRunRgb555(uint8_t* p, int32_t count, const SpuBlendState& s) {
    if (count <= 0 || s.k == 0) return;
    blendWords<kSpread555>(p, count, s.word555 & 0xFFFF, s.k);
}

SpuBlender spuBlender(int32_t outputFormat) {
    switch (outputFormat) {
        case kOutputYuy2: return blendSpuRunYuy2;
        case kOutputRgb32: return blendSpuRunRgb32;
        case kOutputRgb24: return blendSpuRunRgb24;
        case kOutputRgb565: return blendSpuRunRgb565;
        case kOutputRgb555: return blendSpuRunRgb555;
        default: return nullptr;
    }
}

SpuBlender spuBlender(int32_t outputFormat, int cpuLevel) {
    // A negative level selects the plain routines.
    if (cpuLevel < 0) return spuBlender(outputFormat);
    static constexpr SpuBlender kMmx[kOutputFormatCount] = {
        blendSpuRunYuy2Mmx, blendSpuRunRgb32Mmx, blendSpuRunRgb24Mmx, blendSpuRunRgb565Mmx, blendSpuRunRgb555Mmx};
    static constexpr SpuBlender kSse2[kOutputFormatCount] = {
        blendSpuRunYuy2Sse2, blendSpuRunRgb32Sse2, blendSpuRunRgb24Sse2, blendSpuRunRgb565Sse2, blendSpuRunRgb555Sse2};
    // The format is checked before indexing; an unknown format gets nullptr, as it does on the
    // plain path.
    if (outputFormat < 0 || outputFormat >= kOutputFormatCount) return nullptr;
    // The tables are indexed by format, so their order must follow the format indices; level 3 and
    // above takes SSE2, and 0 to 2 takes MMX.
    return cpuLevel >= 3 ? kSse2[outputFormat] : kMmx[outputFormat];
}

}  // namespace vfilter
