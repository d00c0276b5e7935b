/*
 * Blends one run a pixel at a time with plain integer arithmetic, one colour component at a time.
 * mix gives one component's result, and mixWord applies mix to each field of a 16-bit pixel in
 * turn. referenceBlendSpuRun walks the run and picks the bytes or word of each pixel by format,
 * and the packed blenders must match its results exactly.
 */
#include <cstring>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/spu_blend.h"

namespace vfilter {

namespace {

int mix(int colour, int old, int k) {
    // Without this case k = 15 would still blend: colour 255 over old 0 would give (255 * 15) >> 4
    // = 239, not 255.
    if (k == 15) return colour;
    return (colour * k + old * (16 - k)) >> 4;
}

// Word fields as (shift, bits), red first.
struct Field {
    int shift, bits;
};

uint16_t mixWord(uint16_t colour, uint16_t old, int k, const Field (&fields)[3]) {
    uint16_t out = 0;
    for (const Field& f : fields) {
        const int mask = (1 << f.bits) - 1;
        const int c = (colour >> f.shift) & mask, o = (old >> f.shift) & mask;
        out = static_cast<uint16_t>(out | mix(c, o, k) << f.shift);
    }
    return out;
}

constexpr Field kFields565[3] = {{11, 5}, {5, 6}, {0, 5}};
constexpr Field kFields555[3] = {{10, 5}, {5, 5}, {0, 5}};

}  // namespace

void referenceBlendSpuRun(int32_t format, uint8_t* p, int32_t count, const SpuBlendState& s) {
    const int k = s.k;
    if (count <= 0 || k == 0) return;
    for (int32_t n = 0; n < count; ++n) {
        switch (format) {
            case kOutputYuy2: {
                // With startsPair false the chroma bytes swap, so pixel 0 takes chroma3 and pixel
                // 1 takes chroma2.
                const bool first = s.startsPair == (n % 2 == 0);
                p[0] = uint8_t(mix(s.luma, p[0], k));
                p[1] = uint8_t(mix(first ? s.chroma2 : s.chroma3, p[1], k));
                p += 2;
                break;
            }
            case kOutputRgb32:
            case kOutputRgb24:
                p[0] = uint8_t(mix(s.blue, p[0], k));
                p[1] = uint8_t(mix(s.green, p[1], k));
                p[2] = uint8_t(mix(s.red, p[2], k));
                // A blend keeps the fourth byte, and only a full write zeroes it, as the fill
                // pattern does.
                if (format == kOutputRgb32 && k == 15) p[3] = 0;
                p += format == kOutputRgb32 ? 4 : 3;
                break;
            case kOutputRgb565:
            case kOutputRgb555: {
                uint16_t old;
                std::memcpy(&old, p, 2);
                const uint16_t w = format == kOutputRgb565 ? mixWord(uint16_t(s.word565), old, k, kFields565)
                                                           : mixWord(uint16_t(s.word555), old, k, kFields555);
                std::memcpy(p, &w, 2);
                p += 2;
                break;
            }
            // An unknown format returns on the first pixel, before any byte is written.
            default: return;
        }
    }
}

}  // namespace vfilter
