/*
 * Tests SubpictureDecoder directly, without a graph. A unit split over two packs must change
 * nothing until its last byte arrives. A unit with no bitmap still counts as new. The highlight
 * record's nibbles are mapped to pixel values. Property records one byte short are refused.
 * SET_COLOR fills the colour tables, and contrast is applied when drawing. End of stream switches
 * the display and highlight off, while accepting a type turns the composite switch back on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "spu_builder.h"
#include "video/filter/converters/converter_state.h"
#include "video/filter/subpicture/subpicture_decoder.h"

using namespace vfilter;
using namespace spu_test;

namespace {

class Decoder : public ::testing::Test {
protected:
    void SetUp() override {
        d->reset();
        d->typeAccepted();
    }
    std::unique_ptr<SubpictureDecoder> d = std::make_unique<SubpictureDecoder>();
    const SpuPictureLayout layout{16, 6};

    // A unit over columns 2..9 of rows 1..2, values 1 and 2.
    static Bytes unit() {
        // The control commands end with 0x01, which starts a normal (not forced) display.
        return buildUnit(encodeLines({{{3, 1}, {0, 2}}}), encodeLines({{{0, 1}}}),
                         cat({setArea({2, 1, 9, 2}), setColour(3, 2, 1, 0), setContrast(15, 15, 15, 0), {0x01}}));
    }
};

TEST_F(Decoder, AUnitOverTwoPacksTakesEffectWithTheSecond) {
    const Bytes u = unit();
    // The first pack holds only the four header bytes and one bitmap byte.
    const Bytes first(u.begin(), u.begin() + 5), second(u.begin() + 5, u.end());
    EXPECT_FALSE(d->receivePack(packAround(first).data(), 2048, layout));
    EXPECT_EQ(d->gather.length, 5u);
    EXPECT_EQ(d->runs.count, 0u);
    EXPECT_FALSE(d->show.displayOn);
    // firstShownTime stays 0 until a unit is decoded. A new unit sets it to 1, and the first
    // composite then replaces it with the frame's start (1000 in a later test).
    EXPECT_EQ(d->show.firstShownTime, 0);
    EXPECT_TRUE(d->receivePack(packAround(second).data(), 2048, layout));
    EXPECT_EQ(d->gather.length, 0u);
    EXPECT_TRUE(d->show.displayOn);
    EXPECT_EQ(d->show.firstShownTime, 1);
    EXPECT_GT(d->runs.count, 0u);
    EXPECT_EQ(d->colours.normalContrast[1], 15u);
}

TEST_F(Decoder, AUnitWithoutBitmapStillCountsAsNew) {
    const Bytes u = buildUnit(encodeLines({{{0, 1}}}), encodeLines({{{0, 1}}}), {0x01}, false);
    // The count is preset to 3 so the test can see that a unit without a bitmap leaves the run
    // list alone while still marking itself new.
    d->runs.count = 3;
    EXPECT_TRUE(d->receivePack(packAround(u).data(), 2048, layout));
    EXPECT_EQ(d->show.firstShownTime, 1);
    EXPECT_EQ(d->runs.count, 3u);
}

TEST_F(Decoder, HighlightRecordNibblesMapToPixelValues) {
    SpuPaletteEntry palette[16] = {};
    for (uint8_t i = 0; i < 16; ++i) palette[i] = {0, uint8_t(16 + i), 128, 128};
    ASSERT_TRUE(d->setPalette(palette, sizeof palette));
    // ColCon bytes: emphasis 2 / emphasis 1 colours, pattern / background
    // colours, then the same for contrast.
    uint8_t hli[24] = {1, 0};
    const uint16_t rect[4] = {10, 20, 30, 40};
    // The rectangle is copied at byte 12 as four 16-bit values in host byte order.
    std::memcpy(hli + 12, rect, sizeof rect);
    // Low nibble, then high, gives background 1 and pattern 2 (0x21), and emphasis 1 = 3 and
    // emphasis 2 = 4 (0x43). Contrast comes the same way from 0x65 and 0x87, giving 5, 6, 7, 8. So
    // value v gets palette entry 1 + v and contrast 5 + v.
    hli[20] = 0x43, hli[21] = 0x21, hli[22] = 0x87, hli[23] = 0x65;
    ASSERT_TRUE(d->setHighlight(hli, sizeof hli));
    EXPECT_TRUE(d->highlight.active);
    EXPECT_EQ(d->highlight.startX, 10);
    EXPECT_EQ(d->highlight.startY, 20);
    EXPECT_EQ(d->highlight.stopX, 30);
    EXPECT_EQ(d->highlight.stopY, 40);
    // Values 0..3: background, pattern, emphasis 1, emphasis 2.
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(d->colours.highlight.luma[v], 16 + 1 + v) << v;
        EXPECT_EQ(d->colours.highlightContrast[v], uint32_t(5 + v)) << v;
    }
    // A zero HLISS word is no highlight.
    hli[0] = 0;
    ASSERT_TRUE(d->setHighlight(hli, sizeof hli));
    EXPECT_FALSE(d->highlight.active);
}

TEST_F(Decoder, PropertiesShorterThanTheirRecordChangeNothing) {
    uint8_t bytes[64];
    std::memset(bytes, 0x77, sizeof bytes);
    // The palette record is 16 entries of 4 bytes, 64 in all, and the highlight record is 24
    // bytes. One byte less is refused, and nothing is changed.
    EXPECT_FALSE(d->setPalette(bytes, 63));
    EXPECT_EQ(d->palette[0].y, 0);
    EXPECT_FALSE(d->setHighlight(bytes, 23));
    EXPECT_FALSE(d->highlight.active);
    EXPECT_FALSE(d->setPalette(nullptr, 64));
}

TEST_F(Decoder, SetColourRefreshesTheTablesAndContrastIsReadWhenDrawing) {
    SpuPaletteEntry palette[16] = {};
    palette[2] = {0, 235, 128, 128};
    ASSERT_TRUE(d->setPalette(palette, sizeof palette));
    ASSERT_TRUE(d->receivePack(packAround(unit()).data(), 2048, layout));
    EXPECT_EQ(d->colours.normal.luma[2], 235);  // value 2 takes entry 2 by SET_COLOR
    std::vector<uint8_t> frame(16 * 6 * 4, 0);
    // An RGB32 target 16 pixels wide, with a pitch of 64 bytes and 4 bytes per pixel, drawn at a
    // frame start of 1000.
    d->composite({frame.data(), frame.size(), kOutputRgb32, 64, 4, false, 16, 6, 3}, 1000);
    EXPECT_EQ(frame[(16 + 5) * 4], 255);  // row 1, column 5: value 2, opaque white
    EXPECT_EQ(d->show.firstShownTime, 1000);
}

TEST_F(Decoder, EndOfStreamAndTypesSwitchTheDisplayOff) {
    ASSERT_TRUE(d->receivePack(packAround(unit()).data(), 2048, layout));
    uint8_t hli[24] = {1};
    d->setHighlight(hli, sizeof hli);
    d->setComposite(0);
    d->clearHighlightAndDisplay();
    EXPECT_FALSE(d->show.displayOn);
    EXPECT_FALSE(d->highlight.active);
    EXPECT_EQ(d->show.compositeOn, 0u);
    // Accepting a type switches compositing back on after the property turned it off.
    d->typeAccepted();
    EXPECT_EQ(d->show.compositeOn, 1u);
    // The run list and area stay for the next unit's frames.
    EXPECT_GT(d->runs.count, 0u);
}

}  // namespace
