// The four subpicture colours (background, pattern, emphasis 1, emphasis 2)
// made ready in every output format, so drawing needs no conversion.
#pragma once

#include <cstdint>

namespace vfilter {

// One palette entry as the DVD subpicture property carries it: byte 0
// reserved, byte 1 luma, byte 2 Cb, byte 3 Cr.
struct SpuPaletteEntry {
    uint8_t reserved, y, cb, cr;
};

struct SpuColourSet {
    int32_t luma[4];
    int32_t chroma2[4];  // first chroma byte of a YUY2 pair (Cb)
    int32_t chroma3[4];  // second chroma byte of a YUY2 pair (Cr)
    int32_t red[4], green[4], blue[4];
    uint32_t word565[4];
    uint32_t word555[4];
};

// The set for the palette entries `index`[0..3] (each taken mod 16). RGB
// comes from the converters' integer matrix with both chroma bytes centred
// on 128, so one colour looks the same in all four RGB formats.
SpuColourSet spuColourSet(const SpuPaletteEntry palette[16], const uint8_t index[4]);

uint32_t spuPack565(int32_t red, int32_t green, int32_t blue);
uint32_t spuPack555(int32_t red, int32_t green, int32_t blue);

}  // namespace vfilter
