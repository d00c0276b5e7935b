// Stride, flip and placement from the output type, and the pitch queries.
#include <gtest/gtest.h>

#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/output_geometry.h"
#include "video/filter/converters/picture_adjust.h"

namespace vfilter {
namespace {

// The stride is width times bytes per pixel, rounded up to a multiple of 4. For example, 721 * 3 =
// 2163 gives 2164, 3 * 2 = 6 gives 8, and a zero or negative width gives 0.
TEST(OutputGeometry, StrideRoundsUpToFourBytes) {
    struct Case {
        int32_t format;
        uint32_t bits;
        int32_t width;
        uint32_t stride;
    };
    const Case cases[] = {{kOutputRgb24, 24, 721, 2164}, {kOutputRgb24, 24, 720, 2160}, {kOutputYuy2, 16, 720, 1440},
                          {kOutputRgb32, 32, 1, 4},      {kOutputRgb565, 16, 3, 8},     {kOutputRgb24, 24, 0, 0},
                          {kOutputRgb24, 24, -720, 0}};
    for (const Case& c : cases) {
        OutputGeometry g;
        // chromaWidth comes from the last argument, 720 halved to 360, whatever the type's own
        // width is.
        takeOutputType(g, {c.format, false, c.bits, c.width, 576}, 720);
        EXPECT_EQ(g.stride, c.stride) << c.width;
        EXPECT_EQ(g.bytesPerPixel, c.bits / 8);
        EXPECT_EQ(g.outputFormat, c.format);
        EXPECT_EQ(g.chromaWidth, 360u);
    }
}

TEST(OutputGeometry, UnknownSubtypeKeepsTheFormatButTakesTheRest) {
    OutputGeometry g;
    takeOutputType(g, {kOutputRgb565, false, 16, 720, 576}, 720);
    // The -1 format is not one of the converter formats, so outputFormat keeps RGB565. The bits,
    // the stride, isVideoInfo2 and the 704 / 2 = 352 chroma width are still taken from the new
    // type.
    takeOutputType(g, {-1, true, 8, 720, 576}, 704);  // an RGB8 type
    EXPECT_EQ(g.outputFormat, kOutputRgb565);
    EXPECT_EQ(g.bytesPerPixel, 1u);
    EXPECT_EQ(g.stride, 720u);
    EXPECT_TRUE(g.isVideoInfo2);
    EXPECT_EQ(g.chromaWidth, 352u);
}

// Upright in the renderer: YUY2 top-down, RGB by the sign of biHeight, for
// either format block; the flip setting reverses.
TEST(OutputGeometry, RowOrderFollowsTheTypeAndTheFlipSetting) {
    struct Case {
        int32_t format;
        uint32_t bits;
        bool videoInfo2;
        int32_t height;
        bool flipActive;  // with flip 0; flip 1 gives the reverse
    };
    const Case cases[] = {
        {kOutputYuy2, 16, false, 576, false},   {kOutputYuy2, 16, true, 576, false},
        {kOutputYuy2, 16, false, -576, false},  {kOutputRgb32, 32, false, 576, true},
        {kOutputRgb32, 32, false, -576, false}, {kOutputRgb32, 32, true, 576, true},
        {kOutputRgb32, 32, true, -576, false},  {kOutputRgb565, 16, false, 576, true},
        {kOutputRgb24, 24, true, -576, false},
    };
    for (const Case& c : cases) {
        for (bool flip : {false, true}) {
            OutputGeometry g;
            takeOutputType(g, {c.format, c.videoInfo2, c.bits, 720, c.height}, 720);
            updateOutputGeometry(g, flip, 720, 576);
            SCOPED_TRACE(::testing::Message() << "format " << c.format << " videoInfo2 " << c.videoInfo2 << " height "
                                              << c.height << " flip " << flip);
            // Flipped output starts on the last of 576 rows, and rowStepBase is minus two strides.
            // For RGB32, a stride of 2880 gives startOffset 1656000 and rowStepBase -5760.
            const int32_t stride = 720 * int32_t(c.bits / 8);
            // The flip setting inverts the type's own row order, so flipActive is the case's value
            // XOR flip.
            EXPECT_EQ(g.flipActive, c.flipActive != flip);
            if (g.flipActive) {
                EXPECT_EQ(g.startOffset, 575 * stride);
                EXPECT_EQ(g.rowStepBase, -2 * stride);
            } else {
                EXPECT_EQ(g.startOffset, 0);
                EXPECT_EQ(g.rowStepBase, 0);
            }
        }
    }
    OutputGeometry g;
    takeOutputType(g, {kOutputRgb24, true, 24, 721, -576}, 720);
    updateOutputGeometry(g, false, 720, 576);
    // When written top-down, the base step is the part of the stride beyond the 720 * 3 bytes
    // written per row.
    EXPECT_EQ(g.rowStepBase, 4);  // 2164 - 2160
}

TEST(OutputGeometry, PitchQueries) {
    OutputGeometry g;
    takeOutputType(g, {kOutputRgb24, false, 24, 720, 576}, 720);
    // The byte pitch is the 2160-byte stride plus the signed argument: 2160 + 2 = 2162 and 2160 -
    // 160 = 2000.
    EXPECT_EQ(rowPitchInBytes(g, 2), 2162);
    EXPECT_EQ(rowPitchInPixels(g, 2), 720u);
    EXPECT_EQ(rowPitchInBytes(g, -160), 2000);
    EXPECT_EQ(outputBytesPerPixel(g), 3u);
    OutputGeometry none;
    EXPECT_EQ(rowPitchInPixels(none, 0), 0u);  // no type taken yet: no division by zero
}

TEST(OutputGeometry, SelectionPicksFromTheFormatsRow) {
    const OutputConverterTable& table = outputConverterTable(2);
    PictureAdjustConstants adjust{};
    setPictureAdjust(adjust, 128, 0);
    OutputGeometry g;
    ConverterSettings s{720, 576, false, 0, true, 2};
    const OutputTypeInfo rgb32{kOutputRgb32, false, 32, 720, 576};
    // With the level 2 table, RGB32, picture adjust 128 and 0, and blending allowed, entry 4 is
    // selected. The positive height makes the output bottom-up.
    selectOutputFormat(g, &rgb32, s, adjust, table);
    EXPECT_EQ(g.converter, table.rows[kOutputRgb32][4]);
    EXPECT_TRUE(g.flipActive);

    // A null type keeps the output type and chooses again from new settings.
    s.blendAllowed = false;
    setPictureAdjust(adjust, 127, 0);
    selectOutputFormat(g, nullptr, s, adjust, table);
    // With blending off and contrast 127, entry 2 is chosen. The stride of 2880 = 720 * 4 shows
    // that the RGB32 type was kept.
    EXPECT_EQ(g.converter, table.rows[kOutputRgb32][2]);
    EXPECT_EQ(g.stride, 2880u);

    s.cpuLevel = 0;
    s.blendAllowed = true;
    setPictureAdjust(adjust, 128, 0);
    const OutputTypeInfo yuy2{kOutputYuy2, true, 16, 720, 576};
    // Selection uses the table passed in. At level 0 with blending allowed, YUY2 lands on entry 8,
    // and the output is not flipped.
    selectOutputFormat(g, &yuy2, s, adjust, outputConverterTable(0));
    EXPECT_EQ(g.converter, outputConverterTable(0).rows[kOutputYuy2][8]);
    EXPECT_FALSE(g.flipActive);
}

}  // namespace
}  // namespace vfilter
