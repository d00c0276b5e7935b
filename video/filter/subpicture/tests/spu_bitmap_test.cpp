/*
 * Checks decodeSpuBitmap against hand-encoded fields. The two fields are joined into one unit,
 * decoded into a run list for a 16-pixel-wide picture, and the result is compared either as rows
 * of text from the test raster or as the run list's raw lengths and colours. The cases cover how
 * lines of the two fields interleave, fill-to-end codes, clipping at the area's edge, merging of
 * equal runs, the list's capacity, and an area wider than the row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "spu_builder.h"
#include "video/filter/subpicture/spu_unit.h"

using namespace vfilter;
using namespace spu_test;

namespace {

// Every picture here is 16 pixels per row. Only the last test uses an area that does not fit in
// it.
constexpr uint32_t kPitch = 16;

// Rows of the raster as text: '.' transparent, '0'..'3' pixel values.
std::vector<std::string> picture(const SpuRunList& runs, uint32_t height) {
    const std::vector<uint8_t> grid = raster(runs, kPitch, height);
    std::vector<std::string> rows;
    for (uint32_t r = 0; r < height; ++r) {
        std::string row;
        for (uint32_t c = 0; c < kPitch; ++c) {
            const uint8_t v = grid[r * kPitch + c];
            row += v == kSpuTransparent ? '.' : char('0' + v);
        }
        rows.push_back(row);
    }
    return rows;
}

// The top field sits at offset 0 and the bottom field right after it, and the unit ends where the
// bottom field ends.
std::unique_ptr<SpuRunList> decode(const Bytes& top, const Bytes& bottom, Area a, int32_t height) {
    auto runs = std::make_unique<SpuRunList>();
    SpuControl control{};
    control.areaX1 = a.x1, control.areaY1 = a.y1, control.areaX2 = a.x2, control.areaY2 = a.y2;
    Bytes unit = top;
    unit.insert(unit.end(), bottom.begin(), bottom.end());
    decodeSpuBitmap(unit.data(), 0, uint32_t(top.size()), uint32_t(unit.size()), control, {kPitch, height}, *runs);
    return runs;
}

// The number of expected rows also sets the picture height that is decoded.
struct BitmapCase {
    const char* what;
    std::vector<Line> top, bottom;
    Area area;
    std::vector<std::string> rows;
};

TEST(SpuBitmap, LinesOfTheTwoFields) {
    // The area's first row comes from the top field and the next from the bottom field. In the
    // first case, area y 1..2 puts the top line on row 1 and the bottom line on row 2, columns
    // 2..9.
    const BitmapCase cases[] = {
        {"runs that add up to the area's width keep their last run",
         {{{3, 1}, {5, 2}}},
         {{{8, 3}}},
         {2, 1, 9, 2},
         {"................", "..11122222......", "..33333333......", "................"}},
        {"fill to the end of the line with each value",
         {{{3, 1}, {0, 0}}},
         {{{1, 2}, {0, 3}}},
         {2, 1, 9, 2},
         {"................", "..11100000......", "..23333333......", "................"}},
        {"a run past the area's last column is cut there",
         {{{3, 1}, {7, 2}}},
         {{{12, 3}}},
         {2, 1, 9, 2},
         {"................", "..11122222......", "..33333333......", "................"}},
        {"codes of two, three and four nibbles",
         {{{5, 1}, {20, 2}}},
         {{{100, 3}}},
         {0, 0, 15, 1},
         {"1111122222222222", "3333333333333333", "................"}},
        {"an odd number of lines gets one more bottom row, transparent without data",
         {{{0, 1}}, {{0, 2}}},
         {{{0, 3}}},
         {1, 0, 4, 2},
         {".1111...........", ".3333...........", ".2222...........", "................", "................"}},
        {"a field that runs out mid-line: the other field goes on from its column",
         {{{0, 1}}, {{2, 1}, {1, 2}}},
         {{{0, 2}}, {{1, 2}, {0, 3}}, {{0, 2}}},
         {1, 0, 6, 5},
         {".111111.........", ".222222.........", ".112233.........", "................", ".222222.........",
          "................", "................"}},
        {"a one-column area",
         {{{0, 1}}},
         {{{1, 2}}},
         {15, 0, 15, 1},
         {"...............1", "...............2", "................"}},
    };
    // The fourth case shows clipping: 5 + 20 pixels against a 16-column area keeps 5 of value 1
    // and 11 of value 2.
    for (const BitmapCase& c : cases) {
        const int32_t height = int32_t(c.rows.size());
        const auto runs = decode(encodeLines(c.top), encodeLines(c.bottom), c.area, height);
        EXPECT_EQ(picture(*runs, uint32_t(height)), c.rows) << c.what;
        // endPosition is one short of the grid's last pixel whatever the area, for example 16 x 4
        // - 1 = 63 for four rows.
        EXPECT_EQ(runs->endPosition, kPitch * uint32_t(height) - 1) << c.what;
    }
}

TEST(SpuBitmap, FourNibbleCodesBelowRunsAreSkippedAndZeroToThreeFill) {
    // Each of these four-nibble codes holds a run length of 0 to 63 (code >> 2), which is expected
    // to add no pixels. Only 0x0002, whose length is 0, fills.
    for (uint32_t skipped : {0x0004u, 0x0010u, 0x00FFu}) {
        Nibbles n;
        n.code4(skipped);
        n.run(2, 1);
        n.code4(0x0002);  // fill with value 2
        n.endLine();
        // In the expected rows, the skipped code leaves 2 x 1 followed by a fill of 2 up to the
        // area's eighth column.
        const auto runs = decode(n.bytes, encodeLines({{{0, 3}}}), {0, 0, 7, 1}, 3);
        EXPECT_EQ(picture(*runs, 3),
                  (std::vector<std::string>{"11222222........", "33333333........", "................"}))
            << std::hex << skipped;
    }
}

TEST(SpuBitmap, RunsOfOneColourMergeAndTheMarginJoinsTheFiller) {
    const auto runs = decode(encodeLines({{{3, 1}, {2, 1}, {0, 2}}}), encodeLines({{{0, 2}}}), {2, 1, 9, 2}, 4);
    // Rows above and margin, 5 x 1, 3 x 2, filler and margin, 8 x 2, the rest.
    ASSERT_EQ(runs->count, 5u);
    // Entries 0..count, summing to 16 x 4 = 64. The first is row 0 plus the 2-column left margin.
    // The 3 and 2 runs of value 1 merge into 5. The next transparent entry is the 6-column right
    // margin plus the next row's 2-column margin. The last is the final right margin plus the
    // empty fourth row.
    const int32_t lengths[] = {16 + 2, 5, 3, 6 + 2, 8, 6 + 16};
    const uint8_t colours[] = {255, 1, 2, 255, 2, 255};
    for (uint32_t e = 0; e <= runs->count; ++e) {
        EXPECT_EQ(runs->lengths[e], lengths[e]) << e;
        EXPECT_EQ(runs->colours[e], colours[e]) << e;
    }
}

TEST(SpuBitmap, ARunNeverJoinsTheNextLinesFirstRunAcrossTheRowEnd) {
    // A full-width area: no filler and no margin between the lines, and the
    // same value at the end of one line and the start of the next.
    const auto runs = decode(encodeLines({{{4, 1}, {0, 2}}}), encodeLines({{{3, 2}, {0, 1}}}), {0, 0, 15, 1}, 2);
    ASSERT_EQ(runs->count, 4u);
    // Both lines end and start with runs of value 2 (12 then 3), yet these stay separate entries.
    // Entry 0 has length 0 because nothing precedes the area.
    const int32_t lengths[] = {0, 4, 12, 3, 13};
    for (uint32_t e = 1; e <= runs->count; ++e) EXPECT_EQ(runs->lengths[e], lengths[e]) << e;
    EXPECT_EQ(picture(*runs, 2), (std::vector<std::string>{"1111222222222222", "2221111111111111"}));
}

TEST(SpuBitmap, MoreRunsThanTheListHoldsKeepsTheFirst65535) {
    // 300 lines of 256 one-pixel runs alternating 1 and 2.
    std::vector<Line> lines(150, Line{});
    for (Line& l : lines)
        for (int i = 0; i < 128; ++i) l.push_back({1, 1}), l.push_back({1, 2});
    const Bytes field = encodeLines(lines);
    auto runs = std::make_unique<SpuRunList>();
    SpuControl control{};
    control.areaX1 = 0, control.areaX2 = 255, control.areaY1 = 0, control.areaY2 = 299;
    Bytes unit = field;
    unit.insert(unit.end(), field.begin(), field.end());
    decodeSpuBitmap(unit.data(), 0, uint32_t(field.size()), uint32_t(unit.size()), control, {256, 320}, *runs);
    EXPECT_EQ(runs->count, kSpuRunCapacity - 1);
    EXPECT_EQ(runs->lengths[1], 1);
    EXPECT_EQ(runs->colours[1], 1);
    // Entry 0 is the empty lead-in, so runs alternate 1, 2 from entry 1 on and every odd entry is
    // value 1.
    EXPECT_EQ(runs->colours[kSpuRunCapacity - 1], 1);  // odd entries are value 1
}

TEST(SpuBitmap, AreaWiderThanTheRowWrapsIntoTheNextRowWithoutWritingPastTheList) {
    // x2 beyond the 16-pixel row: the filler is negative and brings the
    // position back to the next row's start.
    const auto runs = decode(encodeLines({{{0, 1}}}), encodeLines({{{0, 2}}}), {4, 0, 19, 1}, 3);
    uint32_t position = 0;
    for (uint32_t e = 0; e <= runs->count; ++e) position += uint32_t(runs->lengths[e]);
    // Summing every entry must land exactly on the end of the 3-row grid, 3 x 16 = 48.
    EXPECT_EQ(position, 3 * kPitch);
}

}  // namespace
