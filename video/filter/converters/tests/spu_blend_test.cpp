/*
 * Checks the subpicture blenders byte for byte against the reference blend. Each format's plain
 * blender is tested first, then the MMX and SSE2 kernels that spuBlender picks by CPU level, with
 * prepareSpuBlend completing the state before either side reads it. The remaining tests pin down
 * behaviour the reference comparison alone does not show: each 16-bit field blended on its own,
 * contrast 0, 8 and 15, YUY2 chroma alternating from startsPair, the 565 and 555 packing, and
 * palette entries turned into each format's colours.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/converters/spu_blend.h"
#include "video/filter/converters/spu_colours.h"

using namespace vfilter;

namespace {

// Builds a blend state from contrast k, the YUY2 values y, c2 and c3, and b, g and r. The 565 and
// 555 words are packed from that same r, g and b, and the last three members are left
// value-initialized.
SpuBlendState stateWith(int k, int y, int c2, int c3, int b, int g, int r, bool startsPair = true) {
    return SpuBlendState{k, y, c2, c3, b, g, r, spuPack565(r, g, b), spuPack555(r, g, b), startsPair, {}, {}, {}};
}

// Runs the plain blender for each format against referenceBlendSpuRun, on copies of one random
// 200-byte buffer. The run starts at byte 4 and is at most 37 pixels long, so bytes on both sides
// of it are part of the comparison.
TEST(SpuBlend, EveryFormatAndContrastMatchesThePlainStatement) {
    std::mt19937 random(7);
    for (int format = 0; format < kOutputFormatCount; ++format) {
        const SpuBlender blend = spuBlender(format);
        ASSERT_NE(blend, nullptr);
        for (int k = 0; k < 16; ++k) {
            for (int trial = 0; trial < 20; ++trial) {
                // trial & 1 alternates startsPair, so YUY2 runs begin on both chroma phases.
                const SpuBlendState s = stateWith(k, random() & 255, random() & 255, random() & 255, random() & 255,
                                                  random() & 255, random() & 255, trial & 1);
                const int count = 1 + int(random() % 37);
                std::vector<uint8_t> frame(200);
                for (auto& b : frame) b = uint8_t(random());
                std::vector<uint8_t> expected = frame;
                blend(frame.data() + 4, count, s);
                referenceBlendSpuRun(format, expected.data() + 4, count, s);
                ASSERT_EQ(frame, expected) << "format " << format << " k " << k << " count " << count;
            }
        }
    }
}

// The MMX (levels 0-2) and SSE2 (3) blenders against the reference, one run
// at a time: every format and contrast, runs of 1..40 pixels (across the
// operand widths and the tails), starting on even and odd pixels, and ending
// on the buffer's last byte, so a read or write past the run shows under
// AddressSanitizer and one before it in the comparison.
TEST(SpuBlendKernels, EveryLevelMatchesTheReferenceBlend) {
    std::mt19937 random(11);
    struct Level {
        const char* name;
        int cpuLevel;
    };
    const Level levels[] = {{"MMX", 0}, {"MMX extensions", 2}, {"SSE2", 3}};
    for (const Level& level : levels)
        for (int format = 0; format < kOutputFormatCount; ++format) {
            // The blender chosen for this level and format. Null is not accepted for any format
            // below kOutputFormatCount.
            const SpuBlender blend = spuBlender(format, level.cpuLevel);
            ASSERT_NE(blend, nullptr);
            const size_t bpp = kFormatBytesPerPixel[format];
            for (int k = 0; k < 16; ++k)
                for (int count = 1; count <= 40; ++count)
                    for (int x : {0, 1, 3}) {
                        SpuBlendState s = stateWith(k, random() & 255, random() & 255, random() & 255, random() & 255,
                                                    random() & 255, random() & 255, x % 2 == 0);
                        // Completes the state for this format. The kernel and the reference then
                        // both read the same prepared state.
                        prepareSpuBlend(s, format);
                        // The buffer is exactly x + count pixels long, so the run ends on its last
                        // byte.
                        std::vector<uint8_t> frame((size_t(x) + size_t(count)) * bpp);
                        for (auto& b : frame) b = uint8_t(random());
                        std::vector<uint8_t> expected = frame;
                        blend(frame.data() + size_t(x) * bpp, count, s);
                        referenceBlendSpuRun(format, expected.data() + size_t(x) * bpp, count, s);
                        ASSERT_EQ(frame, expected)
                            << level.name << " format " << format << " k " << k << " count " << count << " x " << x;
                    }
        }
}

TEST(SpuBlendKernels, LevelsBelowMmxUseThePlainBlendersAndOtherFormatsNone) {
    // A level below 0 falls back to the plain blender from the one-argument overload.
    for (int format = 0; format < kOutputFormatCount; ++format) EXPECT_EQ(spuBlender(format, -1), spuBlender(format));
    for (int level : {-1, 0, 3}) {
        // Formats 5 and -1 lie outside the formats and get no blender at any level.
        EXPECT_EQ(spuBlender(5, level), nullptr);
        EXPECT_EQ(spuBlender(-1, level), nullptr);
    }
}

TEST(SpuBlend, SixteenBitFieldsEachEqualTheirOwnBlend) {
    // Every old word against a spread of colours: each field must be the
    // blend of that field alone, with nothing carried in from the field above.
    struct Format {
        int index;
        int shifts[3], bits[3];
    };
    const Format formats[] = {{kOutputRgb565, {11, 5, 0}, {5, 6, 5}}, {kOutputRgb555, {10, 5, 0}, {5, 5, 5}}};
    const uint16_t colours[] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x7C00, 0x03E0, 0xFCBF, 0x7E5F, 0x1234};
    for (const Format& f : formats) {
        // k runs from 1 to 14 only. At 15 the blend writes the colour itself (200 over 100 gives
        // 200, per ContrastZeroEightAndFifteen), whereas this formula would give (200 * 15 + 100)
        // >> 4 = 193.
        for (int k = 1; k <= 14; ++k) {
            for (uint16_t colour : colours) {
                // Every seventh old word: all field values meet every k.
                std::vector<uint16_t> words;
                // w steps by 7 from 0 to 65534, giving 9363 words for a single blender call.
                for (uint32_t w = 0; w < 65536; w += 7) words.push_back(uint16_t(w));
                std::vector<uint16_t> old = words;
                SpuBlendState s{};
                s.k = k;
                // Both words are set so that one test body serves 565 and 555 alike. The 555
                // fields never read bit 15.
                s.word565 = s.word555 = colour;
                spuBlender(f.index)(reinterpret_cast<uint8_t*>(words.data()), int32_t(words.size()), s);
                for (size_t i = 0; i < words.size(); ++i) {
                    const uint32_t w = old[i];
                    uint32_t want = 0;
                    for (int field = 0; field < 3; ++field) {
                        const uint32_t mask = (1u << f.bits[field]) - 1;
                        const uint32_t c = (colour >> f.shifts[field]) & mask, o = (w >> f.shifts[field]) & mask;
                        // Each field is blended at its own width and shifted back into place. For
                        // example, 565 red at k 8 over 0 gives (31 * 8 + 0 * 8) >> 4 = 15.
                        want |= ((c * k + o * (16 - k)) >> 4) << f.shifts[field];
                    }
                    if (words[i] != want) {
                        FAIL() << "format " << f.index << " k " << k << " colour " << std::hex << colour << " old " << w
                               << " got " << words[i] << " want " << want;
                    }
                }
            }
        }
    }
}

TEST(SpuBlend, ContrastZeroEightAndFifteen) {
    struct Case {
        int k;
        uint8_t expected;  // colour 200 over 100
    };
    // k 8 is an even mix: (200 * 8 + 100 * 8) / 16 = 150. k 0 keeps 100, and k 15 writes 200.
    for (const Case& c : {Case{0, 100}, Case{8, 150}, Case{15, 200}}) {
        for (int format : {kOutputYuy2, kOutputRgb32, kOutputRgb24}) {
            uint8_t px[8];
            std::memset(px, 100, sizeof px);
            spuBlender(format)(px, 1, stateWith(c.k, 200, 200, 200, 200, 200, 200));
            EXPECT_EQ(px[0], c.expected) << "format " << format << " k " << c.k;
            EXPECT_EQ(px[1], c.expected) << "format " << format << " k " << c.k;
            // YUY2 writes two bytes per pixel, RGB24 three and RGB32 four, so only the formats
            // with more bytes get px[2] checked here.
            if (format != kOutputYuy2) {
                EXPECT_EQ(px[2], c.expected);
            }
            if (format == kOutputRgb32) {
                // The fourth RGB32 byte is set to 0 at k 15 and otherwise left at 100.
                EXPECT_EQ(px[3], c.k == 15 ? 0 : 100) << "k " << c.k;
            } else {
                EXPECT_EQ(px[format == kOutputYuy2 ? 2 : 3], 100) << "one pixel only";
            }
        }
    }
}

TEST(SpuBlend, Yuy2ChromaAlternatesFromWhicheverPixelComesFirst) {
    for (bool startsPair : {true, false}) {
        uint8_t px[8] = {};
        // At k 15 every pixel takes luma 50 while chroma alternates. startsPair decides whether c2
        // (60) or c3 (70) is written first.
        spuBlender(kOutputYuy2)(px, 4, stateWith(15, 50, 60, 70, 0, 0, 0, startsPair));
        const uint8_t first = startsPair ? 60 : 70, second = startsPair ? 70 : 60;
        const uint8_t want[8] = {50, first, 50, second, 50, first, 50, second};
        EXPECT_EQ(std::vector<uint8_t>(px, px + 8), std::vector<uint8_t>(want, want + 8)) << startsPair;
    }
}

TEST(SpuColours, WordsPackTheTopBitsOfEachField) {
    // 255, 150 and 255 keep their top 5, 6 and 5 bits, so 11111, 100101 and 11111 give 0xFCBF.
    // With 5 green bits, 10010, the 555 word is 0x7E5F.
    EXPECT_EQ(spuPack565(255, 150, 255), 0xFCBFu);
    EXPECT_EQ(spuPack555(255, 150, 255), 0x7E5Fu);
}

TEST(SpuColours, OneColourInEveryRgbFormatAndYuy2KeepsThePaletteBytes) {
    SpuPaletteEntry palette[16] = {};
    palette[1] = {0, 235, 128, 128};  // white
    palette[2] = {0, 81, 90, 240};    // red: Cr is byte 3
    palette[3] = {0, 41, 240, 110};   // blue: Cb is byte 2
    // Maps the four subpicture values to palette entries 0 to 3, one to one.
    const uint8_t index[4] = {0, 1, 2, 3};
    const SpuColourSet set = spuColourSet(palette, index);
    // White comes out at full intensity in all three channels.
    EXPECT_EQ((std::vector<int>{set.red[1], set.green[1], set.blue[1]}), (std::vector<int>{255, 255, 255}));
    EXPECT_GT(set.red[2], 200);
    EXPECT_LT(set.blue[2], 60);
    EXPECT_GT(set.blue[3], 200);
    EXPECT_LT(set.red[3], 60);
    for (int i = 1; i < 4; ++i) {
        const Rgb want = referenceYuvToRgb(palette[i].y, palette[i].cb, palette[i].cr);
        uint8_t rgb32[4], rgb24[3];
        uint16_t w565, w555;
        // Contrast 15 writes the colour itself, so each pixel must hold referenceYuvToRgb of its
        // palette entry.
        spuBlender(kOutputRgb32)(rgb32, 1, spuBlendState(set, uint32_t(i), 15, true));
        spuBlender(kOutputRgb24)(rgb24, 1, spuBlendState(set, uint32_t(i), 15, true));
        spuBlender(kOutputRgb565)(reinterpret_cast<uint8_t*>(&w565), 1, spuBlendState(set, uint32_t(i), 15, true));
        spuBlender(kOutputRgb555)(reinterpret_cast<uint8_t*>(&w555), 1, spuBlendState(set, uint32_t(i), 15, true));
        // RGB32 and RGB24 hold blue, green and red in that byte order.
        EXPECT_EQ((Rgb{rgb32[2], rgb32[1], rgb32[0]}), want) << i;
        EXPECT_EQ((Rgb{rgb24[2], rgb24[1], rgb24[0]}), want) << i;
        EXPECT_EQ(w565, referencePackRgb565(want)) << i;
        EXPECT_EQ(w555, referencePackRgb555(want)) << i;
        uint8_t yuy2[4];
        // Two YUY2 pixels starting on a pair take the palette's y, cb, y and cr without
        // conversion.
        spuBlender(kOutputYuy2)(yuy2, 2, spuBlendState(set, uint32_t(i), 15, true));
        EXPECT_EQ((std::vector<uint8_t>(yuy2, yuy2 + 4)),
                  (std::vector<uint8_t>{palette[i].y, palette[i].cb, palette[i].y, palette[i].cr}));
    }
}

}  // namespace
