#include <gtest/gtest.h>

#include <vector>

#include "platform/overlay_mixer/core/caption_blend.h"

using namespace mixer;

namespace {

// A 4 x 2 caption: its top-left pixel opaque red, its bottom-right half
// transparent white, the rest clear.
std::vector<uint32_t> caption() { return {0xFFFF0000, 0, 0, 0, 0, 0, 0, 0x80FFFFFF}; }

struct FormatCase {
    PixelFormat format;
    int bytesPerPixel;
    std::vector<uint8_t> under;      // one frame pixel, repeated
    std::vector<uint8_t> opaqueRed;  // the frame pixel under the red one
    std::vector<uint8_t> halfWhite;
};

TEST(CaptionBlend, EachFormatTakesTheCaptionScaledToTheFrame) {
    const FormatCase cases[] = {
        {PixelFormat::Rgb32, 4, {10, 20, 30, 0}, {0, 0, 255, 0}, {133, 138, 143, 0}},
        {PixelFormat::Rgb24, 3, {10, 20, 30}, {0, 0, 255}, {133, 138, 143}},
        // 565: blue 1, green 2, red 3 (bytes little-endian).
        {PixelFormat::Rgb565, 2, {0x41, 0x18}, {0x00, 0xF8}, {0x30, 0x8C}},
        {PixelFormat::Rgb555, 2, {0x41, 0x0C}, {0x00, 0x7C}, {0x30, 0x46}},
    };
    std::vector<uint32_t> argb = caption();
    CaptionPicture picture{argb.data(), 4, 2};
    findCaptionRows(picture);
    ASSERT_EQ(picture.firstRow, 0);
    ASSERT_EQ(picture.lastRow, 1);
    for (const FormatCase& c : cases) {
        // An 8 x 4 frame: each caption pixel covers 2 x 2 frame pixels.
        const int w = 8, h = 4;
        std::vector<uint8_t> frame;
        for (int i = 0; i < w * h; ++i) frame.insert(frame.end(), c.under.begin(), c.under.end());
        FrameLayout layout{c.format, w, h, long(w * c.bytesPerPixel), false};
        blendCaption(layout, frame.data(), picture);
        auto pixel = [&](int x, int y) {
            const uint8_t* p = frame.data() + y * layout.stride + x * c.bytesPerPixel;
            return std::vector<uint8_t>(p, p + c.bytesPerPixel);
        };
        EXPECT_EQ(pixel(0, 0), c.opaqueRed) << int(c.format);
        EXPECT_EQ(pixel(1, 1), c.opaqueRed) << int(c.format);
        EXPECT_EQ(pixel(2, 0), c.under) << int(c.format);
        EXPECT_EQ(pixel(7, 3), c.halfWhite) << int(c.format);
        EXPECT_EQ(pixel(5, 2), c.under) << int(c.format);
        // Bottom up: the red corner lands in the buffer's last rows.
        std::vector<uint8_t> flipped;
        for (int i = 0; i < w * h; ++i) flipped.insert(flipped.end(), c.under.begin(), c.under.end());
        layout.bottomUp = true;
        blendCaption(layout, flipped.data(), picture);
        EXPECT_EQ(std::vector<uint8_t>(flipped.begin() + 3 * layout.stride,
                                       flipped.begin() + 3 * layout.stride + c.bytesPerPixel),
                  c.opaqueRed)
            << int(c.format);
    }
}

TEST(CaptionBlend, Yuy2PairsShareTheirChroma) {
    std::vector<uint32_t> argb = {0xFFFFFFFF, 0};
    CaptionPicture picture{argb.data(), 2, 1};
    findCaptionRows(picture);
    std::vector<uint8_t> frame = {16, 128, 16, 128};  // black
    blendCaption(FrameLayout{PixelFormat::Yuy2, 2, 1, 4, false}, frame.data(), picture);
    EXPECT_EQ(frame[0], 235);  // white's luma on the covered pixel
    EXPECT_EQ(frame[2], 16);   // the clear one untouched
    EXPECT_EQ(frame[1], 128);  // white has no chroma
    EXPECT_EQ(frame[3], 128);
}

TEST(CaptionBlend, AClearCaptionLeavesTheFrame) {
    std::vector<uint32_t> argb(16, 0x00FFFFFF);
    CaptionPicture picture{argb.data(), 4, 4};
    findCaptionRows(picture);
    EXPECT_LT(picture.lastRow, picture.firstRow);
    std::vector<uint8_t> frame(64, 7);
    blendCaption(FrameLayout{PixelFormat::Rgb32, 4, 4, 16, false}, frame.data(), picture);
    EXPECT_EQ(frame, std::vector<uint8_t>(64, 7));
}

}  // namespace
