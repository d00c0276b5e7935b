// One frame into one buffer: bounded by the decoded frame and by the buffer,
// rows placed both ways up.
#include <gtest/gtest.h>

#include "converter_test_frames.h"
#include "video/filter/converters/convert_frame.h"
#include "video/filter/converters/converter_table.h"
#include "video/filter/converters/converters_reference.h"
#include "video/filter/converters/picture_adjust.h"

namespace vfilter {
namespace {

using testing::SourceFrame;

// Fill value for every byte a conversion must leave alone; the tests compare against it after
// converting.
constexpr uint8_t kUntouched = 0x33;

// Builds the output geometry the way a negotiated output type would, then takes the converter from
// the level-2 table, at the row for the format the geometry settled on.
struct Fixture {
    OutputGeometry g;
    PictureAdjustConstants adjust{};

    // bottomUp: an RGB type with a positive height.
    Fixture(int format, uint32_t bits, int32_t typeWidth, int32_t pictureWidth, int32_t pictureHeight,
            bool bottomUp = false, int entry = 0) {
        // Contrast 128 and brightness 0 leave both adjustments inactive, which matches the
        // unadjusted entry 0.
        setPictureAdjust(adjust, 128, 0);
        // The height is negative unless bottomUp, so the default fixture is top-down.
        takeOutputType(g, {format, true, bits, typeWidth, bottomUp ? pictureHeight : -pictureHeight}, pictureWidth);
        updateOutputGeometry(g, false, pictureWidth, pictureHeight);
        g.converter = outputConverterTable(2).rows[g.outputFormat][entry];
    }
};

// Only borrows the frame's planes, so the result must not outlive f.
DecodedFrame decoded(SourceFrame& f) { return {f.y.data(), f.cb.data(), f.cr.data(), f.lumaPitch, f.height}; }

// The reference picture of w x h pixels, packed rows, for comparison.
std::vector<uint8_t> referencePicture(int format, int entry, SourceFrame& f, uint32_t w, uint32_t h) {
    // Rows are packed because the row step below is 0, so picture row r starts at r * rowBytes.
    const uint32_t rowBytes = w * kFormatBytesPerPixel[format];
    std::vector<uint8_t> out(size_t{rowBytes} * h);
    PictureAdjustConstants adjust{};
    setPictureAdjust(adjust, 128, 0);
    // The chroma width is half the picture width and the chroma pitch half the luma pitch, the
    // 4:2:0 layout SourceFrame allocates.
    ConverterFrameState s{f.y.data(), f.cb.data(), f.cr.data(), out.data(), w / 2, 0, h, f.lumaPitch, f.lumaPitch / 2};
    referenceConverterTable().rows[format][entry](s, adjust);
    return out;
}

TEST(ConvertFrame, PictureLargerThanTheDecodedFrameIsBoundedByIt) {
    // The output type asks for 720 x 576, the engine decoded 352 x 288.
    SourceFrame frame(352, 288);
    std::mt19937 rng(11);
    frame.randomize(rng);
    Fixture fx(kOutputYuy2, 16, 720, 720, 576);
    std::vector<uint8_t> buffer(1440 * 576, kUntouched);
    // The converted area is the smaller of the picture and the decoded frame. 352 YUY2 pixels are
    // 704 bytes, so within each 1440-byte row only bytes 0..703 of rows 0..287 may change.
    const ConvertedArea area = convertFrame(fx.g, fx.adjust, decoded(frame), 720, 576, 0, buffer.data(), buffer.size());
    EXPECT_EQ(area.width, 352u);
    EXPECT_EQ(area.height, 288u);
    const std::vector<uint8_t> expected = referencePicture(kOutputYuy2, 0, frame, 352, 288);
    for (uint32_t r = 0; r < 576; ++r) {
        for (uint32_t i = 0; i < 1440; ++i) {
            const uint8_t want = (r < 288 && i < 704) ? expected[r * 704 + i] : kUntouched;
            ASSERT_EQ(buffer[r * 1440 + i], want) << "row " << r << " byte " << i;
        }
    }
}

TEST(ConvertFrame, NarrowerPictureStepsSourceRowsByTheCodedWidth) {
    SourceFrame frame(720, 16);  // coded 720 wide, shown 704 wide
    std::mt19937 rng(12);
    frame.randomize(rng);
    Fixture fx(kOutputRgb32, 32, 704, 704, 16);
    std::vector<uint8_t> buffer(704 * 4 * 16, kUntouched);
    // The reference is given luma pitch 720 while it draws 704 pixels. A converter that stepped
    // source rows by 704 would fall 16 bytes further behind on each row and differ from row 1 on.
    const ConvertedArea area = convertFrame(fx.g, fx.adjust, decoded(frame), 704, 16, 0, buffer.data(), buffer.size());
    EXPECT_EQ(area.width, 704u);
    EXPECT_EQ(area.height, 16u);
    // Comparing the whole buffer also checks that every byte of the 704 x 16 picture is written.
    EXPECT_EQ(buffer, referencePicture(kOutputRgb32, 0, frame, 704, 16));
}

TEST(ConvertFrame, NeverWritesPastTheBuffer) {
    SourceFrame frame(64, 32);
    std::mt19937 rng(13);
    frame.randomize(rng);
    // Each case gives the row order, the bytes added to the 256-byte stride, the size convertFrame
    // is told and the rows it must report. A size one byte short of 11 rows gives 10, and a full
    // 11 rows also gives 10, as an odd height does below. With a 320-byte pitch, 31 pitches plus
    // one bare row hold all 32 rows. An adjust of -256 leaves a zero pitch and no rows, and so
    // does a 100-byte buffer.
    struct Case {
        bool topDown;
        int32_t strideAdjust;
        size_t bufferSize;
        uint32_t rows;
    };
    // Stride 256 bytes (RGB32, 64 wide).
    const Case cases[] = {
        {true, 0, 256 * 32, 32},    {true, 0, 256 * 10 + 255, 10}, {true, 0, 256 * 11, 10},
        {false, 0, 256 * 32, 32},   {false, 0, 256 * 9, 8},        {false, 64, 320 * 31 + 256, 32},
        {false, -64, 256 * 32, 32}, {true, -256, 256 * 32, 0},     {true, 0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "top-down " << c.topDown << " adjust " << c.strideAdjust << " size " << c.bufferSize);
        // topDown false makes the fixture bottom-up, so flipped placement must keep to the same
        // size.
        Fixture fx(kOutputRgb32, 32, 64, 64, 32, !c.topDown);
        // Exactly the stated size: a write beyond shows in the sanitizer build,
        // and the guard after it in every build.
        std::vector<uint8_t> storage(c.bufferSize + 64, kUntouched);
        const ConvertedArea area =
            convertFrame(fx.g, fx.adjust, decoded(frame), 64, 32, c.strideAdjust, storage.data(), c.bufferSize);
        EXPECT_EQ(area.height, c.rows);
        // The 64 bytes behind the stated size must still hold the fill value.
        for (size_t i = c.bufferSize; i < storage.size(); ++i) ASSERT_EQ(storage[i], kUntouched) << i;
    }
}

TEST(ConvertFrame, BottomUpPutsTheFirstRowLast) {
    SourceFrame frame(16, 4);
    // Each picture row gets its own luma (50, 90, 130, 170) with neutral chroma, so the grey of a
    // buffer row tells which picture row landed there.
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t x = 0; x < 16; ++x) frame.luma(r, x) = uint8_t(50 + 40 * r);
    for (auto& v : frame.cb) v = 128;
    for (auto& v : frame.cr) v = 128;
    for (int32_t strideAdjust : {0, 8}) {
        Fixture fx(kOutputRgb565, 16, 16, 16, 4, /*bottomUp=*/true);
        ASSERT_TRUE(fx.g.flipActive);
        // RGB565 takes two bytes per pixel, so a row is 32 bytes plus the stride adjust.
        const int32_t pitch = 32 + strideAdjust;
        std::vector<uint8_t> buffer(size_t(pitch) * 4, kUntouched);
        convertFrame(fx.g, fx.adjust, decoded(frame), 16, 4, strideAdjust, buffer.data(), buffer.size());
        for (int r = 0; r < 4; ++r) {
            // Picture row r must be buffer row 3 - r. The first pixel is read as a little-endian
            // 16-bit value.
            const uint8_t* p = &buffer[size_t(3 - r) * pitch];
            EXPECT_EQ(p[0] | p[1] << 8, referencePackRgb565(referenceYuvToRgb(uint8_t(50 + 40 * r), 128, 128)))
                << strideAdjust;
        }
        if (strideAdjust) {
            EXPECT_EQ(buffer[32], kUntouched);  // the adjust bytes between rows
        }
    }
}

TEST(ConvertFrame, RefusesWhatTheConverterCannotServe) {
    SourceFrame frame(64, 8);
    std::vector<uint8_t> buffer(64 * 4 * 8, kUntouched);
    auto run = [&](const Fixture& fx, int32_t w, int32_t h) {
        return convertFrame(fx.g, fx.adjust, decoded(frame), w, h, 0, buffer.data(), buffer.size()).height;
    };
    Fixture rgb8(-1, 8, 64, 64, 8);  // kept YUY2 converter, one byte per pixel in the buffer
    // With one byte per pixel in the buffer, the kept converter is refused and no row is reported.
    EXPECT_EQ(run(rgb8, 64, 8), 0u);
    Fixture noConverter(kOutputRgb32, 32, 64, 64, 8);
    noConverter.g.converter = nullptr;
    EXPECT_EQ(run(noConverter, 64, 8), 0u);
    Fixture rgb(kOutputRgb32, 32, 64, 64, 8);
    // A single row loses its last row and leaves none, and a zero width converts nothing.
    EXPECT_EQ(run(rgb, 64, 1), 0u);
    EXPECT_EQ(run(rgb, 0, 8), 0u);
    EXPECT_EQ(run(rgb, 64, 7), 6u);  // an odd height loses its last row
    Fixture yuy2(kOutputYuy2, 16, 64, 24, 8);
    // Refilled because the earlier calls wrote into the buffer.
    std::fill(buffer.begin(), buffer.end(), kUntouched);
    EXPECT_EQ(convertFrame(yuy2.g, yuy2.adjust, decoded(frame), 24, 8, 0, buffer.data(), buffer.size()).width, 16u);
    // The 64-wide YUY2 type gives 128-byte rows. The 16 converted pixels fill bytes 0..31, so
    // bytes 32..127 of row 0 must stay untouched even though the picture is 24 wide.
    EXPECT_TRUE(std::all_of(buffer.begin() + 32, buffer.begin() + 128, [](uint8_t v) { return v == kUntouched; }));
}

}  // namespace
}  // namespace vfilter
