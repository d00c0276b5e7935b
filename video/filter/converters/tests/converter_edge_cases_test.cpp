// The stated results of the arithmetic, through the reference and through
// the converters of every processor level.
#include <gtest/gtest.h>

#include "converter_test_frames.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/converters/picture_adjust.h"

namespace vfilter {
namespace {

using testing::GuardedOutput;
using testing::SourceFrame;

// The reference first, then each level's table.
std::vector<const OutputConverterTable*> allTables() {
    // Index 0 is the reference and indices 1..4 are the tables of levels 0..3, all held to the
    // same expected bytes.
    return {&referenceConverterTable(), &outputConverterTable(0), &outputConverterTable(1), &outputConverterTable(2),
            &outputConverterTable(3)};
}

// Converts the whole frame into guarded rows of width * bytes-per-pixel and fails the test if any
// guard byte changed. Contrast 128 and brightness 0 are the neutral defaults.
GuardedOutput convert(const OutputConverterTable& table, int row, int entry, SourceFrame& frame, int contrast = 128,
                      int brightness = 0) {
    PictureAdjustConstants adjust{};
    setPictureAdjust(adjust, static_cast<uint8_t>(contrast), static_cast<uint8_t>(brightness));
    GuardedOutput out(frame.width * kFormatBytesPerPixel[row], frame.height);
    table.rows[row][entry](out.state(frame), adjust);
    EXPECT_EQ(out.damagedGuards(), 0u);
    return out;
}

struct ColourCase {
    int y, cb, cr, r, g, b;
};
// Known Y, Cb, Cr triples with the RGB each converts to. Luma 255 clips to the same white as 235,
// and the red case comes out at 254, not 255.
const ColourCase kColours[] = {
    {16, 128, 128, 0, 0, 0},        {235, 128, 128, 255, 255, 255}, {255, 128, 128, 255, 255, 255},
    {126, 128, 128, 128, 128, 128}, {81, 90, 240, 254, 0, 0},       {145, 54, 34, 0, 255, 0},
    {41, 240, 110, 0, 0, 255},
};

TEST(ColourConversion, KnownColours) {
    for (const ColourCase& c : kColours) {
        SCOPED_TRACE(::testing::Message() << "Y " << c.y << " Cb " << c.cb << " Cr " << c.cr);
        EXPECT_EQ(referenceYuvToRgb(c.y, c.cb, c.cr), (Rgb{uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)}));
        SourceFrame frame(8, 2);
        frame.fill(c.y, c.cb, c.cr);
        for (const OutputConverterTable* table : allTables()) {
            const GuardedOutput out = convert(*table, kOutputRgb32, 0, frame);
            // Reads the last pixel of the second row, so the full width and the step between rows
            // are both exercised. The bytes are blue, green, red, then a fourth byte of 0.
            const uint8_t* p = out.bytes.data() + out.rowOffset(1) + 7 * 4;
            EXPECT_EQ(p[0], c.b);
            EXPECT_EQ(p[1], c.g);
            EXPECT_EQ(p[2], c.r);
            EXPECT_EQ(p[3], 0);
        }
    }
}

TEST(ColourConversion, LumaBelowSixteenIsBlackLevel) {
    // Every luma below 16 converts like 16, with neutral and with saturated chroma.
    for (int y = 0; y < 16; ++y) {
        for (const auto& [cb, cr] : {std::pair{128, 128}, {90, 240}, {240, 110}, {0, 255}}) {
            EXPECT_EQ(referenceYuvToRgb(y, cb, cr), referenceYuvToRgb(16, cb, cr)) << y;
        }
    }
}

struct LumaCase {
    int contrast, brightness, y, expected;
};
// Contrast 128 with brightness 0 is neutral (77 stays 77), and contrast 0 flattens every luma to
// 96 (17 and 255 alike). Results clip at 255 and 0, as brightness 127 on 200 and -128 on 100 show.
const LumaCase kLuma[] = {
    {192, 0, 200, 252}, {255, 0, 255, 255}, {255, 0, 16, 0},  {200, -100, 250, 236}, {64, 10, 100, 108},
    {0, 0, 17, 96},     {0, 0, 255, 96},    {128, 0, 77, 77}, {128, 127, 200, 255},  {128, -128, 100, 0},
};

TEST(LumaAdjustment, StatedResultsThroughYuy2Output) {
    for (const LumaCase& c : kLuma) {
        SCOPED_TRACE(::testing::Message()
                     << "contrast " << c.contrast << " brightness " << c.brightness << " luma " << c.y);
        // These mirror the active flags that setPictureAdjust derives and give the entry's
        // adjustment bits: +1 for brightness, +2 for contrast.
        const bool bright = c.brightness != 0, contrast = c.contrast != 128;
        EXPECT_EQ(referenceAdjustLuma(c.y, bright, contrast, c.brightness, c.contrast), c.expected);
        SourceFrame frame(16, 2);
        frame.fill(c.y, 60, 200);
        const int entry = (bright ? 1 : 0) + (contrast ? 2 : 0);
        for (const OutputConverterTable* table : allTables()) {
            // Groups 0..2 add 0, 4 or 8 to the entry. On a uniform frame blending changes nothing,
            // so every group must give the same value.
            for (int group = 0; group < 3; ++group) {
                const GuardedOutput out =
                    convert(*table, kOutputYuy2, 4 * group + entry, frame, c.contrast, c.brightness);
                // Byte 12 of row 1 starts the YUY2 pair of pixels 6 and 7, laid out as Y, Cb, Y,
                // Cr.
                const uint8_t* p = out.bytes.data() + out.rowOffset(1) + 12;
                EXPECT_EQ(p[0], c.expected);
                EXPECT_EQ(p[1], 60);  // chroma is never adjusted
                EXPECT_EQ(p[2], c.expected);
                EXPECT_EQ(p[3], 200);
            }
        }
    }
}

TEST(LumaAdjustment, Yuy2BrightnessTouchesLumaBytesOnly) {
    SourceFrame frame(32, 4);
    std::mt19937 rng(7);
    frame.randomize(rng);
    for (const OutputConverterTable* table : allTables()) {
        const GuardedOutput out = convert(*table, kOutputYuy2, 1, frame, 128, 10);
        for (uint32_t r = 0; r < 4; ++r) {
            const uint8_t* p = out.bytes.data() + out.rowOffset(r);
            for (uint32_t x = 0; x < 32; ++x) {
                // Luma gains 10 and saturates at 255.
                EXPECT_EQ(p[2 * x], std::min(frame.luma(r, x) + 10, 255));
                // Even pixels carry Cb and odd ones Cr of chroma sample x / 2, and each chroma row
                // serves luma rows 2k and 2k+1.
                EXPECT_EQ(p[2 * x + 1], x % 2 ? frame.chromaR(r / 2, x / 2) : frame.chromaB(r / 2, x / 2));
            }
        }
    }
}

TEST(LineAverages, RoundedAndHalvesAndOne) {
    // Each case gives two luma values, then the blend of entry 4, then the blend of entry 8. The
    // values fit a rounded average for entry 4 and half of each value plus one for entry 8: 2 and
    // 2 give 2 and 3, and 0 and 0 give 0 and 1.
    const int cases[][4] = {{2, 2, 2, 3}, {0, 0, 0, 1}, {255, 255, 255, 255},
                            {3, 4, 4, 4}, {1, 2, 2, 2}, {254, 255, 255, 255}};
    for (const auto& c : cases) {
        EXPECT_EQ(blendAvgExt(c[0], c[1]), c[2]) << c[0] << "," << c[1];
        EXPECT_EQ(blendAvgMmx(c[0], c[1]), c[3]) << c[0] << "," << c[1];
        SourceFrame frame(16, 4);
        frame.fill(0, 128, 128);
        // Only rows 1 and 2 differ, so output row 1 is their blend.
        for (uint32_t x = 0; x < 16; ++x) frame.luma(1, x) = c[0], frame.luma(2, x) = c[1];
        for (const OutputConverterTable* table : allTables()) {
            EXPECT_EQ(convert(*table, kOutputYuy2, 4, frame).row(1)[0], c[2]);
            EXPECT_EQ(convert(*table, kOutputYuy2, 8, frame).row(1)[0], c[3]);
        }
    }
}

// Luma rows 10, 20, 30, 40; Cb rows 100, 110; Cr rows 50, 60.
TEST(LineBlending, FourRowPicture) {
    SourceFrame frame(16, 4);
    for (uint32_t x = 0; x < 16; ++x) {
        for (uint32_t r = 0; r < 4; ++r) frame.luma(r, x) = uint8_t(10 * (r + 1));
    }
    for (uint32_t x = 0; x < 8; ++x) {
        frame.chromaB(0, x) = 100, frame.chromaB(1, x) = 110;
        frame.chromaR(0, x) = 50, frame.chromaR(1, x) = 60;
    }
    struct Expected {
        int entry;
        int rows[4][3];  // Y, Cb, Cr per output row
    };
    // Entry 0 repeats each chroma row on two output rows. Entry 4 makes middle row r the rounded
    // average of source rows r and r+1: 20 and 30 give 25, and chroma 100 and 110 give 105. Entry
    // 8 gives one more (26, 106). Rows 0 and 3 pass unblended.
    const Expected kCases[] = {
        {0, {{10, 100, 50}, {20, 100, 50}, {30, 110, 60}, {40, 110, 60}}},
        {4, {{10, 100, 50}, {25, 105, 55}, {35, 105, 55}, {40, 110, 60}}},
        {8, {{10, 100, 50}, {26, 106, 56}, {36, 106, 56}, {40, 110, 60}}},
    };
    for (const Expected& e : kCases) {
        for (const OutputConverterTable* table : allTables()) {
            GuardedOutput out = convert(*table, kOutputYuy2, e.entry, frame);
            for (uint32_t r = 0; r < 4; ++r) {
                SCOPED_TRACE(::testing::Message() << "entry " << e.entry << " row " << r);
                // Byte 8 starts the pair of pixels 4 and 5.
                const uint8_t* p = out.row(r) + 8;
                EXPECT_EQ(p[0], e.rows[r][0]);
                EXPECT_EQ(p[1], e.rows[r][1]);
                EXPECT_EQ(p[2], e.rows[r][0]);
                EXPECT_EQ(p[3], e.rows[r][2]);
            }
        }
    }
}

TEST(Packing, WhiteAndTheFourthByte) {
    SourceFrame white(8, 2);
    white.fill(255, 128, 128);
    for (const OutputConverterTable* table : allTables()) {
        GuardedOutput rgb565 = convert(*table, kOutputRgb565, 0, white);
        GuardedOutput rgb555 = convert(*table, kOutputRgb555, 0, white);
        // Bytes 14 and 15 of row 1 form the last of 8 two-byte pixels, read little-endian. RGB555
        // leaves the top bit clear.
        EXPECT_EQ(rgb565.row(1)[14] | rgb565.row(1)[15] << 8, 0xFFFF);
        EXPECT_EQ(rgb555.row(1)[14] | rgb555.row(1)[15] << 8, 0x7FFF);
    }
    EXPECT_EQ(referencePackRgb565({255, 0, 0}), 0xF800);
    EXPECT_EQ(referencePackRgb565({0, 255, 0}), 0x07E0);
    EXPECT_EQ(referencePackRgb555({0, 255, 0}), 0x03E0);
    EXPECT_EQ(referencePackRgb555({0, 0, 255}), 0x001F);
    // RGB555 keeps the top five bits of each channel, so 7 packs to 0.
    EXPECT_EQ(referencePackRgb555({7, 7, 7}), 0);

    SourceFrame frame(64, 6);
    std::mt19937 rng(3);
    frame.randomize(rng);
    for (const OutputConverterTable* table : allTables()) {
        for (int entry = 0; entry < kConverterEntryCount; ++entry) {
            // Applies an adjustment on every entry, and no entry may set the fourth byte of an
            // RGB32 pixel.
            GuardedOutput out = convert(*table, kOutputRgb32, entry, frame, 30, -5);
            for (uint32_t r = 0; r < 6; ++r) {
                for (uint32_t x = 0; x < 64; ++x) ASSERT_EQ(out.row(r)[4 * x + 3], 0) << entry;
            }
        }
    }
}

TEST(Packing, Rgb24RowIsExactlyThreeBytesPerPixel) {
    SourceFrame frame(720, 2);
    frame.fill(235, 128, 128);
    for (const OutputConverterTable* table : allTables()) {
        // Rows packed back to back with no step: the first row's 2160 bytes
        // end where the second begins; the byte behind the second stays.
        std::vector<uint8_t> buffer(2 * 2160 + 1, 0x5A);
        // A row step of 0 packs the rows back to back. 360 is the chroma width and the chroma
        // pitch of a 720-wide frame, and 720 is the luma pitch.
        ConverterFrameState s{frame.y.data(), frame.cb.data(), frame.cr.data(), buffer.data(), 360, 0, 2, 720, 360};
        PictureAdjustConstants adjust{};
        setPictureAdjust(adjust, 128, 0);
        table->rows[kOutputRgb24][0](s, adjust);
        // The last byte of the second row is written (255 from white) and the byte after it is
        // left alone, so each row is exactly 2160 bytes.
        EXPECT_EQ(buffer[2 * 2160 - 1], 255);
        EXPECT_EQ(buffer[2 * 2160], 0x5A);
    }
}

}  // namespace
}  // namespace vfilter
