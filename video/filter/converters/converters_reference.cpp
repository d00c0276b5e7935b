/*
 * Computes every converter result one pixel at a time in plain integers. convertReference picks
 * each output row's luma and chroma source rows and averages them with the rows below on blended
 * rows. It then adjusts the luma and either writes YUY2 byte pairs or converts to RGB and packs
 * 32, 24, 565 or 555 pixels. makeTable instantiates it for each format and entry, and the exported
 * helpers let single values be checked on their own.
 */
#include "video/filter/converters/converters_reference.h"

#include <algorithm>
#include <utility>

#include "video/filter/converters/converter_constants.h"

namespace vfilter {

namespace {

// Adjusted luma and every RGB channel pass through this saturation to 0..255.
uint8_t clampByte(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// Floor division by 65536 of an exact product: the high half of a signed multiply.
int highHalf(int product) { return product >> 16; }

// Groups other than kGroupBlendRounded use the halves-and-one formula; the two differ, since 4 and
// 4 give 4 and 5.
template <int Group>
uint8_t average(uint8_t a, uint8_t b) {
    if constexpr (Group == kGroupBlendRounded) {
        return blendAvgExt(a, b);
    } else {
        return blendAvgMmx(a, b);
    }
}

// Advances out past the pixel it writes, so the caller only loops over x; 16-bit words go out low
// byte first.
void storePixel(int format, uint8_t*& out, uint8_t y, uint8_t cb, uint8_t cr) {
    const Rgb c = referenceYuvToRgb(y, cb, cr);
    switch (format) {
        case kOutputRgb32:
            out[0] = c.b, out[1] = c.g, out[2] = c.r, out[3] = 0;
            out += 4;
            break;
        case kOutputRgb24:
            out[0] = c.b, out[1] = c.g, out[2] = c.r;
            out += 3;
            break;
        default: {
            const uint16_t w = format == kOutputRgb565 ? referencePackRgb565(c) : referencePackRgb555(c);
            out[0] = static_cast<uint8_t>(w), out[1] = static_cast<uint8_t>(w >> 8);
            out += 2;
            break;
        }
    }
}

template <int Format, int Group, bool Bright, bool Contrast>
void convertReference(const ConverterFrameState& f, const PictureAdjustConstants& a) {
    const uint32_t width = 2 * f.chromaWidth;
    const uint32_t h = f.height;
    // Only the first word of each adjustment array is read.
    const int brightness = a.brightnessWords[0];
    const int contrast = a.contrastWords[0];
    const ptrdiff_t advance = ptrdiff_t(width) * kFormatBytesPerPixel[Format] + f.rowStep;
    for (uint32_t r = 0; r < h; ++r) {
        uint8_t* out = f.destination + ptrdiff_t(r) * advance;
        // Sources of this row; the second row is averaged in when blending
        // and the row is neither the first nor the last.
        bool blendRow = false;
        // Kept rows take chroma row r / 2. When blending with height 6, row 0 uses luma 0 and
        // chroma 0, row 3 averages luma 3 and 4 with chroma 1 and 2, and row 5 uses luma 5 with
        // chroma row 2 alone.
        uint32_t lumaRow = r, chromaRow = r / 2;
        if constexpr (Group != kGroupNoBlend) {
            if (r == 0) {
                chromaRow = 0;
            } else if (r == h - 1) {
                chromaRow = h / 2 - 1;
            } else {
                blendRow = true;
                chromaRow = (r - 1) / 2;
            }
        }
        const uint8_t* y0 = f.yPlane + size_t{lumaRow} * f.lumaPitch;
        const uint8_t* y1 = y0 + f.lumaPitch;
        const uint8_t* cb0 = f.cbPlane + size_t{chromaRow} * f.chromaPitch;
        const uint8_t* cr0 = f.crPlane + size_t{chromaRow} * f.chromaPitch;
        const uint8_t* cb1 = cb0 + f.chromaPitch;
        const uint8_t* cr1 = cr0 + f.chromaPitch;
        for (uint32_t x = 0; x < width; ++x) {
            // Each Cb and Cr sample serves a horizontal pixel pair, hence x / 2.
            uint8_t y = y0[x], cb = cb0[x / 2], cr = cr0[x / 2];
            if (blendRow) {
                y = average<Group>(y, y1[x]);
                cb = average<Group>(cb, cb1[x / 2]);
                cr = average<Group>(cr, cr1[x / 2]);
            }
            y = referenceAdjustLuma(y, Bright, Contrast, brightness, contrast);
            if constexpr (Format == kOutputYuy2) {
                out[0] = y;
                out[1] = (x & 1) ? cr : cb;  // Cb after the even pixel, Cr after the odd one
                out += 2;
            } else {
                storePixel(Format, out, y, cb, cr);
            }
        }
    }
}

template <int Format, int Entry>
constexpr ConverterRoutine entryRoutine() {
    // Entry / 4 is the group, bit 0 is brightness and bit 1 is contrast, so entry 6 is group 1
    // with contrast only.
    return &convertReference<Format, Entry / 4, (Entry & 1) != 0, (Entry & 2) != 0>;
}

template <int Format, int... Entries>
constexpr void fillRow(OutputConverterTable& t, std::integer_sequence<int, Entries...>) {
    ((t.rows[Format][Entries] = entryRoutine<Format, Entries>()), ...);
}

OutputConverterTable makeTable() {
    OutputConverterTable t{};
    using Entries = std::make_integer_sequence<int, kConverterEntryCount>;
    fillRow<kOutputYuy2>(t, Entries{});
    fillRow<kOutputRgb32>(t, Entries{});
    fillRow<kOutputRgb24>(t, Entries{});
    fillRow<kOutputRgb565>(t, Entries{});
    fillRow<kOutputRgb555>(t, Entries{});
    return t;
}

}  // namespace

// The int sum cannot overflow: 3 and 4 give 4, and 255 and 255 give 255.
uint8_t blendAvgExt(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) / 2); }

// Never below 1: 0 and 0 give 1, 4 and 4 give 5, and 255 and 255 give 255.
uint8_t blendAvgMmx(uint8_t a, uint8_t b) { return static_cast<uint8_t>(a / 2 + b / 2 + 1); }

// Contrast scales the distance from kContrastPivot by contrast / 128, floored, so 128 leaves y
// unchanged and 64 halves the distance. Brightness follows, and only the end result is clamped: y
// 250 plus brightness 10 gives 255.
uint8_t referenceAdjustLuma(uint8_t y, bool applyBrightness, bool applyContrast, int brightness, int contrast) {
    int v = y;
    if (applyContrast) {
        // Exact product, floored by the shift (C++20 shifts negatives arithmetically).
        v = ((v - kContrastPivot) * contrast >> 7) + kContrastPivot;
    }
    if (applyBrightness) {
        v += brightness;
    }
    return clampByte(v);
}

// Luma below kLumaOffset counts as 0. The factor 8 with highHalf mirrors the packed shift by 3 and
// high-half multiply, floor included.
Rgb referenceYuvToRgb(uint8_t y, uint8_t cb, uint8_t cr) {
    const int y1 = std::max(y - kLumaOffset, 0);
    const int ys = highHalf(8 * y1 * kYGain);
    const int u = 8 * (cb - kChromaOffset);
    const int v = 8 * (cr - kChromaOffset);
    const int rt = highHalf(v * kCrToR);
    const int gt = highHalf(u * kCbToG) + highHalf(v * kCrToG);
    const int bt = highHalf(u * kCbToB);
    return Rgb{clampByte(ys + rt), clampByte(ys + gt), clampByte(ys + bt)};
}

uint16_t referencePackRgb565(Rgb c) {
    // Red goes in bits 11-15, green in 5-10 and blue in 0-4, so white packs to 0xFFFF.
    return static_cast<uint16_t>(((c.r & 0xF8) << 8) | ((c.g & 0xFC) << 3) | (c.b >> 3));
}

uint16_t referencePackRgb555(Rgb c) {
    // Red goes in bits 10-14 and bit 15 stays 0, so white packs to 0x7FFF.
    return static_cast<uint16_t>(((c.r & 0xF8) << 7) | ((c.g & 0xF8) << 2) | (c.b >> 3));
}

const OutputConverterTable& referenceConverterTable() {
    // A function-local static: it is built on the first call and shared after that.
    static const OutputConverterTable table = makeTable();
    return table;
}

}  // namespace vfilter
