// Every entry of every row, at every processor level, against the
// plain-integer reference on random frames; no byte beside the rows changes.
#include <gtest/gtest.h>

#include <cstring>

#include "converter_test_frames.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/converters/picture_adjust.h"

namespace vfilter {
namespace {

using testing::GuardedOutput;
using testing::SourceFrame;

// A picture to convert: width and height in pixels, and the luma pitch passed to SourceFrame as it
// stands.
struct Size {
    uint32_t width, height, lumaPitch;
};

// The smallest pictures each limit allows, widths that end on a half step,
// odd chroma row counts, source pitches wider than the picture, a full row.
const Size kSizes[] = {{8, 2, 0}, {16, 4, 0}, {24, 4, 0}, {40, 6, 48}, {48, 6, 0}, {96, 10, 112}, {720, 8, 0}};

// Contrast and brightness held as ints. The call below narrows each to uint8_t, so brightness -128
// reaches setPictureAdjust as 128 and -1 as 255.
struct Adjust {
    int contrast, brightness;
};
const Adjust kAdjusts[] = {{128, 0}, {255, -128}, {0, 127}, {255, 127}, {1, -1}, {200, -100}, {64, 10}, {97, 33}};

// Names for the trace message, indexed by the same row number as the table's rows.
const char* const kRowNames[] = {"YUY2", "RGB32", "RGB24", "RGB565", "RGB555"};

class ConvertersMatchReference : public ::testing::TestWithParam<int> {};

TEST_P(ConvertersMatchReference, EveryEntryEveryRowBitExact) {
    const int level = GetParam();
    const OutputConverterTable& packed = outputConverterTable(level);
    const OutputConverterTable& reference = referenceConverterTable();
    // The seed depends on the level, so each level gets its own random frames and a failure
    // repeats on the next run.
    std::mt19937 rng(1234 + level);
    for (int row = 0; row < kOutputFormatCount; ++row) {
        for (const Size& size : kSizes) {
            // A width that is not a whole number of this row's pixel steps is skipped for this row
            // only. The other rows still convert it.
            if (size.width % kFormatPixelStep[row] != 0) continue;
            SourceFrame frame(size.width, size.height, size.lumaPitch);
            for (int entry = 0; entry < kConverterEntryCount; ++entry) {
                for (const Adjust& a : kAdjusts) {
                    for (bool bottomUp : {false, true}) {
                        // Every call gets fresh random data, and both converters read it, so each
                        // entry, adjustment and direction meets different pixels.
                        frame.randomize(rng);
                        PictureAdjustConstants adjust{};
                        setPictureAdjust(adjust, static_cast<uint8_t>(a.contrast), static_cast<uint8_t>(a.brightness));
                        // The bytes one output row holds. For example, a 720-pixel row at 4 bytes
                        // per pixel is 2880.
                        const uint32_t rowBytes = size.width * kFormatBytesPerPixel[row];
                        // Both outputs share row length, height and direction, so the byte
                        // comparison also checks which buffer row each picture row lands on.
                        GuardedOutput expected(rowBytes, size.height, bottomUp),
                            actual(rowBytes, size.height, bottomUp);
                        reference.rows[row][entry](expected.state(frame), adjust);
                        packed.rows[row][entry](actual.state(frame), adjust);
                        SCOPED_TRACE(::testing::Message()
                                     << kRowNames[row] << " entry " << entry << " " << size.width << "x" << size.height
                                     << " contrast " << a.contrast << " brightness " << a.brightness
                                     << (bottomUp ? " bottom-up" : ""));
                        // Guard damage is checked before the bytes, so a write outside the rows
                        // stops the case even when the rows match.
                        ASSERT_EQ(actual.damagedGuards(), 0u);
                        ASSERT_EQ(expected.damagedGuards(), 0u);
                        // Both buffers are built from the same arguments, so when they differ the
                        // scan stops inside them at the first differing byte.
                        if (actual.bytes != expected.bytes) {
                            size_t i = 0;
                            while (actual.bytes[i] == expected.bytes[i]) ++i;
                            FAIL() << "first difference at byte " << i << ": " << int(actual.bytes[i]) << " instead of "
                                   << int(expected.bytes[i]);
                        }
                    }
                }
            }
        }
    }
}

// One instance for each level from 0 to 3, named level0 to level3.
INSTANTIATE_TEST_SUITE_P(CpuLevels, ConvertersMatchReference, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "level" + std::to_string(info.param); });

TEST(ConverterTable, EveryEntryIsFilledAndLevelsShareAllButTheRoundedBlend) {
    for (int level = 0; level < 4; ++level) {
        for (int row = 0; row < kOutputFormatCount; ++row) {
            for (int entry = 0; entry < kConverterEntryCount; ++entry) {
                EXPECT_NE(outputConverterTable(level).rows[row][entry], nullptr);
            }
        }
    }
    // Entries 4 to 7 use the byte-average instruction only where it exists.
    EXPECT_EQ(&outputConverterTable(0), &outputConverterTable(1));
    // Row 0 stands for all rows here. Entry 4 differs between levels 0 and 2, while entry 8, which
    // lies outside 4 to 7, is the same function at both levels.
    EXPECT_NE(outputConverterTable(0).rows[0][4], outputConverterTable(2).rows[0][4]);
    EXPECT_EQ(outputConverterTable(0).rows[0][8], outputConverterTable(2).rows[0][8]);
    // Level 3 differs from level 2 in every entry: the SSE2 converters.
    for (int row = 0; row < kOutputFormatCount; ++row)
        for (int entry = 0; entry < kConverterEntryCount; ++entry)
            EXPECT_NE(outputConverterTable(2).rows[row][entry], outputConverterTable(3).rows[row][entry])
                << row << " " << entry;
}

}  // namespace
}  // namespace vfilter
