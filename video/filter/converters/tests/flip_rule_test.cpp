// A flipped output into a buffer shorter than the picture (the old buffers
// after a reconnection failed): the converter and the subpicture put each
// picture row on the same buffer row.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "converter_test_frames.h"
#include "video/filter/converters/convert_frame.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/picture_adjust.h"
#include "video/filter/converters/spu_composite.h"

namespace vfilter {
namespace {

using testing::SourceFrame;

constexpr int32_t kWidth = 16, kHeight = 6;
constexpr uint32_t kPitch = kWidth * 4;  // RGB32
constexpr uint8_t kUntouched = 0x33;

// The buffer row holding picture row `row` after the conversion: picture row
// r is luma 40 + 30 r, grey, so each row's blue byte tells it apart.
int bufferRowOfPictureRow(const std::vector<uint8_t>& buffer, int row, int rowsInBuffer) {
    int found = -1;
    for (int b = 0; b < rowsInBuffer; ++b) {
        int brightest = -1, at = -1;
        for (int r = 0; r < kHeight; ++r) {
            const int v = 40 + 30 * r;
            const int distance = -std::abs(int(buffer[size_t(b) * kPitch + 8 * 4]) - v);
            if (at < 0 || distance > brightest) brightest = distance, at = r;
        }
        if (at == row) found = b;
    }
    return found;
}

TEST(FlipRule, ShortBufferPutsPictureAndSubpictureRowsOnTheSameBufferRows) {
    SourceFrame frame(kWidth, kHeight);
    for (uint32_t r = 0; r < uint32_t(kHeight); ++r)
        for (uint32_t x = 0; x < uint32_t(kWidth); ++x) frame.luma(r, x) = uint8_t(40 + 30 * r);
    for (auto& v : frame.cb) v = 128;
    for (auto& v : frame.cr) v = 128;

    OutputGeometry g;
    PictureAdjustConstants adjust{};
    setPictureAdjust(adjust, 128, 0);
    // RGB32 with a positive height: written bottom-up.
    takeOutputType(g, {kOutputRgb32, true, 32, kWidth, kHeight}, kWidth);
    updateOutputGeometry(g, false, kWidth, kHeight);
    g.converter = outputConverterTable(2).rows[g.outputFormat][0];
    ASSERT_TRUE(g.flipActive);

    for (int rowsInBuffer : {kHeight, 4, 2}) {
        std::vector<uint8_t> buffer(size_t(kPitch) * rowsInBuffer, kUntouched);
        const DecodedFrame decoded{frame.y.data(), frame.cb.data(), frame.cr.data(), frame.lumaPitch, frame.height};
        const ConvertedArea area = convertFrame(g, adjust, decoded, kWidth, kHeight, 0, buffer.data(), buffer.size());
        ASSERT_EQ(area.height, uint32_t(rowsInBuffer));
        // Picture row 0 is the buffer's last row.
        EXPECT_EQ(bufferRowOfPictureRow(buffer, 0, rowsInBuffer), rowsInBuffer - 1) << rowsInBuffer;
        EXPECT_EQ(bufferRowOfPictureRow(buffer, 1, rowsInBuffer), rowsInBuffer - 2) << rowsInBuffer;

        // A subpicture of one opaque blue run, columns 0-3 of picture row 1.
        auto runs = std::make_unique<SpuRunList>();
        const std::pair<int32_t, uint8_t> entries[] = {{0, kSpuTransparent},
                                                       {kWidth, kSpuTransparent},
                                                       {4, 1},
                                                       {kWidth - 4, kSpuTransparent},
                                                       {kWidth * (kHeight - 2), kSpuTransparent}};
        runs->count = 4;
        for (int e = 0; e < 5; ++e) runs->lengths[e] = entries[e].first, runs->colours[e] = entries[e].second;
        runs->rowPitchInPixels = kWidth;
        runs->endPosition = uint32_t(kWidth * kHeight - 1);
        SpuDrawColours colours{};
        for (int i = 0; i < 4; ++i) colours.normal.blue[i] = 255, colours.normalContrast[i] = 15;
        drawSpuRuns(
            *runs, SpuHighlight{}, colours,
            SpuFrameTarget{buffer.data(), buffer.size(), kOutputRgb32, int32_t(kPitch), 4, true, kWidth, kHeight, -1});
        for (int b = 0; b < rowsInBuffer; ++b) {
            const uint8_t* pixel = &buffer[size_t(b) * kPitch];
            const bool blue = pixel[0] == 255;  // grey rows stay below 255
            EXPECT_EQ(blue, b == rowsInBuffer - 2) << "buffer row " << b << " of " << rowsInBuffer;
        }
    }
}

}  // namespace
}  // namespace vfilter
