// The output converters: every entry of every row at every processor level,
// and convertFrame, which the filter calls once per delivered frame. Each
// converter restores the floating-point state before it returns.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/packed_state/entry_table.h"
#include "video/filter/converters/convert_frame.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/picture_adjust.h"
#include "video/filter/converters/tests/converter_test_frames.h"

namespace packed_state {
namespace {

using vfilter::testing::GuardedOutput;
using vfilter::testing::SourceFrame;

const char* const kFormatNames[] = {"yuy2", "rgb32", "rgb24", "rgb565", "rgb555"};

SourceFrame& frame48x6() {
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
    GuardedOutput out(frame.width * vfilter::kFormatBytesPerPixel[format], frame.height);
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
    std::vector<uint8_t> buffer(size_t(kWidth) * 4 * kHeight);
    const vfilter::DecodedFrame decoded{frame.y.data(), frame.cb.data(), frame.cr.data(), kWidth, kHeight};
    const vfilter::ConvertedArea area =
        vfilter::convertFrame(g, adjust, decoded, kWidth, kHeight, 0, buffer.data(), buffer.size());
    if (area.width == 0) ADD_FAILURE() << "convertFrame converted nothing for " << kFormatNames[format];
}

}  // namespace

std::vector<Entry> converterEntries() {
    std::vector<Entry> out;
    for (int level = 0; level <= 3; ++level) {
        const std::string suffix = "_level" + std::to_string(level);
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
        for (const Output& o :
             {Output{vfilter::kOutputYuy2, 16}, Output{vfilter::kOutputRgb32, 32}, Output{vfilter::kOutputRgb24, 24},
              Output{vfilter::kOutputRgb565, 16}, Output{vfilter::kOutputRgb555, 16}}) {
            // Flipped at the odd levels, so both row orders run.
            out.push_back({std::string("convertFrame_") + kFormatNames[o.format] + suffix,
                           [level, o] { runConvertFrame(level, o.format, o.bitCount, level % 2 == 1); }});
        }
    }
    return out;
}

}  // namespace packed_state
