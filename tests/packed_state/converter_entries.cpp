// The output converters: every entry of every row at every processor level,
// and convertFrame, which the filter calls once per delivered frame. Each
// converter restores the floating-point state before it returns.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/packed_state/entry_table.h"
#include "video/filter/converters/convert_frame.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/picture_adjust.h"
#include "video/filter/converters/spu_blend.h"
#include "video/filter/converters/spu_composite.h"
#include "video/filter/converters/tests/converter_test_frames.h"

namespace packed_state {
namespace {

using vfilter::testing::GuardedOutput;
using vfilter::testing::SourceFrame;

// Indexed by output format number, so the order must follow the format indices used below.
const char* const kFormatNames[] = {"yuy2", "rgb32", "rgb24", "rgb565", "rgb555"};

SourceFrame& frame48x6() {
    // Built once with seed 7, so every converter entry sees the same pixels.
    static SourceFrame frame = [] {
        SourceFrame f(48, 6);
        std::mt19937 rng(7);
        f.randomize(rng);
        return f;
    }();
    return frame;
}

void runConverter(int level, int format, int entry) {
    vfilter::PictureAdjustConstants adjust{};
    vfilter::setPictureAdjust(adjust, 200, 20);
    SourceFrame& frame = frame48x6();
    // The row width in bytes is 48 times the format's bytes per pixel.
    GuardedOutput out(frame.width * vfilter::kFormatBytesPerPixel[format], frame.height);
    // Calls one table entry directly, bypassing format selection.
    vfilter::outputConverterTable(level).rows[format][entry](out.state(frame), adjust);
}

void runConvertFrame(int level, int format, uint32_t bitCount, bool flip) {
    constexpr int32_t kWidth = 64, kHeight = 16;
    static SourceFrame frame = [] {
        SourceFrame f(kWidth, kHeight);
        f.fill(120, 100, 160);
        return f;
    }();
    vfilter::PictureAdjustConstants adjust{};
    vfilter::setPictureAdjust(adjust, 128, 0);
    vfilter::OutputGeometry g;
    const vfilter::OutputTypeInfo type{format, true, bitCount, kWidth, -kHeight};
    const vfilter::ConverterSettings settings{kWidth, kHeight, flip, 1, true, level};
    vfilter::selectOutputFormat(g, &type, settings, adjust, vfilter::outputConverterTable(level));
    // 64*4*16 = 4096 bytes, enough at four bytes per pixel, the largest bit count listed.
    std::vector<uint8_t> buffer(size_t(kWidth) * 4 * kHeight);
    const vfilter::DecodedFrame decoded{frame.y.data(), frame.cb.data(), frame.cr.data(), kWidth, kHeight};
    const vfilter::ConvertedArea area =
        vfilter::convertFrame(g, adjust, decoded, kWidth, kHeight, 0, buffer.data(), buffer.size());
    // A zero width means selection or conversion produced nothing.
    if (area.width == 0) ADD_FAILURE() << "convertFrame converted nothing for " << kFormatNames[format];
}

// A blended and an opaque run, each followed by the tag-word check.
void runSpuBlender(int level, int format) {
    for (int k : {8, 15}) {
        // Each contrast starts from a fresh state.
        vfilter::SpuBlendState s{};
        s.k = k, s.luma = 200, s.chroma2 = 60, s.chroma3 = 90, s.blue = 30, s.green = 140, s.red = 250;
        s.word565 = 0xFCBF, s.word555 = 0x7E5F, s.startsPair = true;
        vfilter::prepareSpuBlend(s, format);
        // A 160-byte row filled with 0x33. The run starts one pixel in and covers 37 pixels,
        // leaving untouched bytes on both sides at every pixel size.
        std::vector<uint8_t> row(40 * 4, 0x33);
        vfilter::spuBlender(format, level)(row.data() + vfilter::kFormatBytesPerPixel[format], 37, s);
        // The check runs after each of the two calls, so the failing contrast is named.
        expectPackedStateClear("blend k " + std::to_string(k));
    }
}

// The whole walk: runs of both contrasts split by a highlight.
void runDrawSpuRuns(int level, int format) {
    constexpr int32_t kWidth = 48, kHeight = 4;
    // Built once and shared by every level and format.
    static const auto runs = [] {
        auto r = std::make_unique<vfilter::SpuRunList>();
        r->rowPitchInPixels = kWidth;
        r->endPosition = kWidth * kHeight;
        r->lengths[0] = 3, r->colours[0] = vfilter::kSpuTransparent;
        // Entry e has length 5 + e % 7 and colour e % 3. The lengths, including the leading 3,
        // total 166 of the 192 positions.
        for (uint32_t e = 1; e <= 20; ++e) r->lengths[e] = int32_t(5 + e % 7), r->colours[e] = uint8_t(e % 3);
        r->count = 20;
        return r;
    }();
    vfilter::SpuDrawColours colours{};
    for (int i = 0; i < 4; ++i) {
        colours.normal.blue[i] = colours.highlight.red[i] = 200;
        // Index 1 gets contrast 15 normally and 8 in the highlight, and the others the reverse, so
        // the highlight swaps which runs are opaque.
        colours.normalContrast[i] = i == 1 ? 15 : 8;
        colours.highlightContrast[i] = i == 1 ? 8 : 15;
    }
    const uint32_t bpp = vfilter::kFormatBytesPerPixel[format];
    // The frame is filled with 0x40, with a pitch of 48 times the bytes per pixel.
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * bpp, 0x40);
    vfilter::drawSpuRuns(*runs, vfilter::SpuHighlight{true, 10, 1, 30, 2}, colours,
                         vfilter::SpuFrameTarget{frame.data(), frame.size(), format, int32_t(kWidth * bpp), bpp, false,
                                                 kWidth, kHeight, level});
}

}  // namespace

std::vector<Entry> converterEntries() {
    std::vector<Entry> out;
    for (int level = 0; level <= 3; ++level) {
        const std::string suffix = "_level" + std::to_string(level);
        // Every entry of every format row at this level.
        for (int format = 0; format < vfilter::kOutputFormatCount; ++format) {
            for (int entry = 0; entry < vfilter::kConverterEntryCount; ++entry) {
                out.push_back(
                    {std::string("converter_") + kFormatNames[format] + "_entry" + std::to_string(entry) + suffix,
                     [level, format, entry] { runConverter(level, format, entry); }});
            }
        }
        struct Output {
            int format;
            uint32_t bitCount;
        };
        // The bit count handed to format selection for each output format.
        for (const Output& o :
             {Output{vfilter::kOutputYuy2, 16}, Output{vfilter::kOutputRgb32, 32}, Output{vfilter::kOutputRgb24, 24},
              Output{vfilter::kOutputRgb565, 16}, Output{vfilter::kOutputRgb555, 16}}) {
            // Flipped at the odd levels, so both row orders run.
            out.push_back({std::string("convertFrame_") + kFormatNames[o.format] + suffix,
                           [level, o] { runConvertFrame(level, o.format, o.bitCount, level % 2 == 1); }});
        }
        // One blender entry and one full-walk entry per format.
        for (int format = 0; format < vfilter::kOutputFormatCount; ++format) {
            out.push_back({std::string("spu_blend_") + kFormatNames[format] + suffix,
                           [level, format] { runSpuBlender(level, format); }});
            out.push_back({std::string("drawSpuRuns_") + kFormatNames[format] + suffix,
                           [level, format] { runDrawSpuRuns(level, format); }});
        }
    }
    return out;
}

}  // namespace packed_state
