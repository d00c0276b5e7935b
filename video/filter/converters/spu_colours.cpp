/*
 * Builds the four run colours in every output form from their palette entries. YUV is converted to
 * RGB once here, so drawing needs no conversion.
 */
#include "video/filter/converters/spu_colours.h"

#include "video/filter/converters/converters_reference.h"

namespace vfilter {

uint32_t spuPack565(int32_t red, int32_t green, int32_t blue) {
    // Keeps each component's top bits, so white (255, 255, 255) packs to 31 << 11 | 63 << 5 | 31 =
    // 0xFFFF.
    return (uint32_t(red) >> 3) << 11 | (uint32_t(green) >> 2) << 5 | uint32_t(blue) >> 3;
}

uint32_t spuPack555(int32_t red, int32_t green, int32_t blue) {
    return (uint32_t(red) >> 3) << 10 | (uint32_t(green) >> 3) << 5 | uint32_t(blue) >> 3;
}

SpuColourSet spuColourSet(const SpuPaletteEntry palette[16], const uint8_t index[4]) {
    SpuColourSet s{};
    for (int i = 0; i < 4; ++i) {
        // The mask keeps any index byte within the 16 palette entries.
        const SpuPaletteEntry& e = palette[index[i] & 15];
        s.luma[i] = e.y;
        s.chroma2[i] = e.cb;
        s.chroma3[i] = e.cr;
        // The same matrix the picture itself goes through (already clamped).
        const Rgb c = referenceYuvToRgb(e.y, e.cb, e.cr);
        s.red[i] = c.r;
        s.green[i] = c.g;
        s.blue[i] = c.b;
        s.word565[i] = spuPack565(c.r, c.g, c.b);
        s.word555[i] = spuPack555(c.r, c.g, c.b);
    }
    return s;
}

}  // namespace vfilter
