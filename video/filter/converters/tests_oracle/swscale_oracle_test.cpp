// The RGB outputs against libswscale's BT.601 conversion of the same frame:
// an outside check of the colour matrix and of each packing, independent of
// our own reference. The matrices differ slightly, so small differences pass.
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/picture_adjust.h"

namespace vfilter {
namespace {

// Both sizes are even, so each 4:2:0 chroma plane is exactly a quarter of the luma plane and each
// chroma sample covers a whole 2×2 block.
constexpr int kWidth = 176;
constexpr int kHeight = 64;

struct Unpacked {
    int r, g, b;
};

// Expands one pixel of either buffer to 8-bit channels, so ours and libswscale's bytes compare per
// channel. The 32- and 24-bit rows read B, G, R from bytes 0 to 2. The 16-bit rows read a
// little-endian word and shift each field back to 8 bits. For example, the 565 word 0xF800 gives r
// = 31 << 3 = 248, g = 0 and b = 0.
Unpacked unpack(int format, const uint8_t* p) {
    switch (format) {
        case kOutputRgb32:
        case kOutputRgb24: return {p[2], p[1], p[0]};
        case kOutputRgb565: {
            const int w = p[0] | p[1] << 8;
            return {(w >> 11) << 3, ((w >> 5) & 63) << 2, (w & 31) << 3};
        }
        // Only the 555 row reaches here: bit 15 is ignored and each 5-bit field is shifted left by
        // 3.
        default: {
            const int w = p[0] | p[1] << 8;
            return {((w >> 10) & 31) << 3, ((w >> 5) & 31) << 3, (w & 31) << 3};
        }
    }
}

TEST(SwscaleOracle, RgbOutputsAgreeWithLibswscale) {
    // Smooth colour ramps across the legal range: no clamping corners, where
    // the two matrices would round differently by design.
    std::vector<uint8_t> y(kWidth * kHeight), cb(kWidth * kHeight / 4), cr(cb.size());
    // Luma rises left to right from 30 to 30 + 175*190/176 = 218, inside the 16 to 235 legal
    // range.
    for (int r = 0; r < kHeight; ++r)
        for (int x = 0; x < kWidth; ++x) y[r * kWidth + x] = uint8_t(30 + (x * 190) / kWidth);
    for (int r = 0; r < kHeight / 2; ++r) {
        for (int x = 0; x < kWidth / 2; ++x) {
            // Cb rises down the chroma rows from 90 to 90 + 31*76/32 = 163. Cr falls across the
            // chroma columns from 166 to 166 - 87*76/88 = 91. Every pixel therefore gets a
            // different chroma pair.
            cb[r * kWidth / 2 + x] = uint8_t(90 + (r * 76) / (kHeight / 2));
            cr[r * kWidth / 2 + x] = uint8_t(166 - (x * 76) / (kWidth / 2));
        }
    }
    struct Format {
        int row;
        AVPixelFormat sws;
        int tolerance;         // per channel, in 8-bit units
        double meanTolerance;  // libswscale dithers the 16-bit formats, we truncate
    };
    // The 16-bit rows allow 8 more, since a 5-bit field moves in steps of 8 and truncation against
    // dithering can differ by one step on top of the matrix difference.
    const Format formats[] = {{kOutputRgb32, AV_PIX_FMT_BGRA, 3, 1.0},
                              {kOutputRgb24, AV_PIX_FMT_BGR24, 3, 1.0},
                              {kOutputRgb565, AV_PIX_FMT_RGB565LE, 3 + 8, 4.0},
                              {kOutputRgb555, AV_PIX_FMT_RGB555LE, 3 + 8, 4.0}};
    PictureAdjustConstants neutral{};
    setPictureAdjust(neutral, 128, 0);
    for (const Format& f : formats) {
        const int bpp = int(kFormatBytesPerPixel[f.row]);
        std::vector<uint8_t> ours(kWidth * kHeight * bpp), theirs(ours.size());
        ConverterFrameState s{y.data(), cb.data(), cr.data(), ours.data(), kWidth / 2, 0, kHeight, kWidth, kWidth / 2};
        outputConverterTable(2).rows[f.row][0](s, neutral);

        // Input and output have the same size with point sampling, so libswscale only converts and
        // does not rescale.
        SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, f.sws, SWS_POINT,
                                         nullptr, nullptr, nullptr);
        // ASSERT ends the test here, so sws_scale is never handed a null context.
        ASSERT_NE(sws, nullptr);
        const uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
        const int pitches[3] = {kWidth, kWidth / 2, kWidth / 2};
        uint8_t* dst[1] = {theirs.data()};
        // The destination pitch equals the width times bpp, the same tight packing as ours, so
        // offset i*bpp addresses the same pixel in both buffers.
        const int dstPitch[1] = {kWidth * bpp};
        sws_scale(sws, planes, pitches, 0, kHeight, dst, dstPitch);
        sws_freeContext(sws);

        int worst = 0;
        double sum = 0;
        // `worst` keeps the largest absolute channel difference. `sum` adds all of them for the
        // mean over 3*176*64 = 33792 channel values.
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const Unpacked a = unpack(f.row, &ours[i * bpp]), b = unpack(f.row, &theirs[i * bpp]);
            for (int d : {a.r - b.r, a.g - b.g, a.b - b.b}) {
                worst = std::max(worst, std::abs(d));
                sum += std::abs(d);
            }
        }
        EXPECT_LE(worst, f.tolerance) << "format row " << f.row;
        EXPECT_LT(sum / (3.0 * kWidth * kHeight), f.meanTolerance) << "format row " << f.row;
    }
}

// YUY2 involves no colour matrix, only interleaving and chroma sharing, so the two outputs must
// match byte for byte.
TEST(SwscaleOracle, Yuy2IsTheSourceBytesInterleaved) {
    std::vector<uint8_t> y(kWidth * kHeight), cb(kWidth * kHeight / 4), cr(cb.size());
    // The products wrap modulo 256, which fills the planes with varied bytes rather than smooth
    // ramps.
    for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 7);
    for (size_t i = 0; i < cb.size(); ++i) cb[i] = uint8_t(i * 3), cr[i] = uint8_t(255 - i * 5);
    std::vector<uint8_t> ours(kWidth * kHeight * 2), theirs(ours.size());
    PictureAdjustConstants neutral{};
    setPictureAdjust(neutral, 128, 0);
    ConverterFrameState s{y.data(), cb.data(), cr.data(), ours.data(), kWidth / 2, 0, kHeight, kWidth, kWidth / 2};
    outputConverterTable(0).rows[kOutputYuy2][0](s, neutral);
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_YUV420P, kWidth, kHeight, AV_PIX_FMT_YUYV422,
                                     SWS_POINT, nullptr, nullptr, nullptr);
    ASSERT_NE(sws, nullptr);
    const uint8_t* planes[3] = {y.data(), cb.data(), cr.data()};
    const int pitches[3] = {kWidth, kWidth / 2, kWidth / 2};
    uint8_t* dst[1] = {theirs.data()};
    const int dstPitch[1] = {kWidth * 2};
    sws_scale(sws, planes, pitches, 0, kHeight, dst, dstPitch);
    sws_freeContext(sws);
    // The comparison is exact with no tolerance, since both sides only copy source bytes.
    EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace vfilter
