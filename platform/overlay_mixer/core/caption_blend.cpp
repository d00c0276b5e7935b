/*
 * Blends an ARGB caption over a packed video frame in place, scaling it to the frame by nearest
 * pixel. findCaptionRows records the span of caption rows that hold any pixel with nonzero alpha.
 * blendCaption needs that span: it returns at once when the span is empty, and otherwise skips
 * every frame row whose source row falls outside it. For each remaining row it picks the buffer
 * row by orientation, and blendRow mixes every pixel through one column lookup shared by all rows.
 */
#include "platform/overlay_mixer/core/caption_blend.h"

#include <cstddef>
#include <vector>

namespace mixer {

namespace {

inline uint32_t mix(uint32_t over, uint32_t under, uint32_t alpha) {
    // Rounded integer blend: alpha 255 returns over exactly and alpha 0 returns under. For
    // example, over 255, under 10 and alpha 128 give (32640 + 1270 + 127) / 255 = 133.
    return (over * alpha + under * (255 - alpha) + 127) / 255;
}

inline int clampByte(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

struct Yuv {
    int y, u, v;
};

// BT.601, studio range, as the decoder's own converters use.
inline Yuv toYuv(uint32_t argb) {
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    // For white, luma is 16 + ((220 * 255 + 128) >> 8) = 235, and both chroma sums are 0, giving
    // 128.
    return {clampByte(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8)),
            clampByte(128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8)),
            clampByte(128 + ((112 * r - 94 * g - 18 * b + 128) >> 8))};
}

// columns has one entry per frame column, holding its caption column, so row must hold at least
// that many pixels of the format.
void blendRow(PixelFormat format, uint8_t* row, const uint32_t* source, const std::vector<int>& columns) {
    const int width = int(columns.size());
    switch (format) {
        case PixelFormat::Rgb32:
        case PixelFormat::Rgb24: {
            const int step = format == PixelFormat::Rgb32 ? 4 : 3;
            for (int x = 0; x < width; ++x) {
                const uint32_t p = source[columns[x]];
                const uint32_t a = p >> 24;
                if (!a) continue;
                uint8_t* d = row + x * step;
                // The buffer bytes run blue, green, red, taken from the low, middle and high bytes
                // of the ARGB word; an RGB32 fourth byte is left as it was.
                d[0] = uint8_t(mix(p & 0xFF, d[0], a));
                d[1] = uint8_t(mix((p >> 8) & 0xFF, d[1], a));
                d[2] = uint8_t(mix((p >> 16) & 0xFF, d[2], a));
            }
            break;
        }
        case PixelFormat::Rgb565:
        case PixelFormat::Rgb555: {
            const bool six = format == PixelFormat::Rgb565;
            for (int x = 0; x < width; ++x) {
                const uint32_t p = source[columns[x]];
                const uint32_t a = p >> 24;
                if (!a) continue;
                // Reads the 16-bit pixel little-endian and widens each field to 8 bits by
                // shifting, leaving the low bits zero. For example, 565 0x1841 gives r 24, g 8, b
                // 8.
                uint16_t v = uint16_t(row[2 * x] | (row[2 * x + 1] << 8));
                uint32_t r, g, b;
                if (six) {
                    r = (v >> 11) << 3, g = ((v >> 5) & 0x3F) << 2, b = (v & 0x1F) << 3;
                } else {
                    r = ((v >> 10) & 0x1F) << 3, g = ((v >> 5) & 0x1F) << 3, b = (v & 0x1F) << 3;
                }
                r = mix((p >> 16) & 0xFF, r, a);
                g = mix((p >> 8) & 0xFF, g, a);
                b = mix(p & 0xFF, b, a);
                // Repacking drops the low bits again: half-white over 0x1841 mixes to 140, 132,
                // 132 and packs to 0x8C30.
                v = six ? uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                        : uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
                row[2 * x] = uint8_t(v);
                row[2 * x + 1] = uint8_t(v >> 8);
            }
            break;
        }
        case PixelFormat::Yuy2: {
            // Works on pixel pairs laid out Y0 U Y1 V; an odd last column is not visited.
            for (int x = 0; x + 1 < width; x += 2) {
                const uint32_t p0 = source[columns[x]], p1 = source[columns[x + 1]];
                const uint32_t a0 = p0 >> 24, a1 = p1 >> 24;
                if (!a0 && !a1) continue;
                uint8_t* d = row + x * 2;
                const Yuv c0 = toYuv(p0), c1 = toYuv(p1);
                d[0] = uint8_t(mix(uint32_t(c0.y), d[0], a0));
                // Each luma takes its own pixel's alpha, so a clear pixel of the pair keeps its
                // luma.
                d[2] = uint8_t(mix(uint32_t(c1.y), d[2], a1));
                // The pair shares its chroma: the mean of both, by the mean alpha.
                const uint32_t a = (a0 + a1 + 1) / 2;
                // The chroma is alpha-weighted. With only the first pixel opaque white, u is
                // white's 128 and the mean alpha is 128.
                const int u = a0 + a1 ? int((c0.u * a0 + c1.u * a1) / (a0 + a1)) : 128;
                const int v = a0 + a1 ? int((c0.v * a0 + c1.v * a1) / (a0 + a1)) : 128;
                d[1] = uint8_t(mix(uint32_t(u), d[1], a));
                d[3] = uint8_t(mix(uint32_t(v), d[3], a));
            }
            break;
        }
        default: break;
    }
}

}  // namespace

// Clear rows between the first and last marked rows stay inside the span. A picture with no alpha,
// or with zero width or height, ends with 0 and -1.
void findCaptionRows(CaptionPicture& picture) {
    picture.firstRow = 0;
    picture.lastRow = -1;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* row = picture.argb + std::size_t(y) * std::size_t(picture.width);
        for (int x = 0; x < picture.width; ++x) {
            if (row[x] >> 24) {
                // lastRow < firstRow holds only until the first marked row is found, so firstRow
                // is set once.
                if (picture.lastRow < picture.firstRow) picture.firstRow = y;
                picture.lastRow = y;
                break;
            }
        }
    }
}

void blendCaption(const FrameLayout& layout, uint8_t* frame, const CaptionPicture& caption) {
    if (!frame || !caption.argb || caption.lastRow < caption.firstRow || layout.width <= 0 || layout.height <= 0 ||
        caption.width <= 0 || caption.height <= 0)
        return;
    std::vector<int> columns(std::size_t(layout.width));
    // Nearest-pixel mapping in 64 bits so the product cannot overflow int. For example, caption
    // width 4 and frame width 8 send frame column 5 to 20 / 8 = 2.
    for (int x = 0; x < layout.width; ++x) columns[std::size_t(x)] = int(int64_t(x) * caption.width / layout.width);
    for (int y = 0; y < layout.height; ++y) {
        const int source = int(int64_t(y) * caption.height / layout.height);
        if (source < caption.firstRow || source > caption.lastRow) continue;
        // In a bottom-up buffer, picture row 0 lands in buffer row height - 1.
        const int bufferRow = layout.bottomUp ? layout.height - 1 - y : y;
        blendRow(layout.format, frame + bufferRow * layout.stride,
                 caption.argb + std::size_t(source) * std::size_t(caption.width), columns);
    }
}

}  // namespace mixer
