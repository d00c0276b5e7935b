/*
 * Tests drawSpuRuns, which walks a run list of a leading length followed by (length, value) runs
 * over a frame buffer. The walk splits runs at the highlight's edges, bounds them by row, picture,
 * buffer and end position, and may write rows bottom-up. The file also tests spuShowsOnFrame,
 * which decides from each frame's start time whether a unit is shown and updates its show state.
 * Most walk tests draw into an RGB32 Frame and read it back as text rows, with value 1 painted
 * opaque blue normally and opaque green under the highlight. The last test runs the same random
 * lists through the plain walk and the level 0 and level 3 walks and requires identical bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/spu_composite.h"

using namespace vfilter;

namespace {

// A 16 by 6 picture for the walk tests. The YUY2 test and the all-level test use their own sizes.
constexpr int kWidth = 16, kHeight = 6;
constexpr int32_t kPlain = -1;  // the walk's rules are the same at every level (see EveryLevelDrawsTheSameFrame)

// Runs given as (length, value) after entry 0; positions for a 16-pixel row.
std::unique_ptr<SpuRunList> runList(const std::vector<std::pair<int32_t, uint8_t>>& entries, int height = kHeight) {
    auto runs = std::make_unique<SpuRunList>();
    runs->count = uint32_t(entries.size()) - 1;
    for (size_t e = 0; e < entries.size(); ++e) {
        runs->lengths[e] = entries[e].first;
        runs->colours[e] = entries[e].second;
    }
    runs->rowPitchInPixels = kWidth;
    runs->endPosition = uint32_t(kWidth * height - 1);
    return runs;
}

// Normal colour of value 1 is blue (B=255), highlighted green (G=255), both opaque.
SpuDrawColours colours() {
    SpuDrawColours c{};
    for (int i = 0; i < 4; ++i) {
        c.normal.blue[i] = 255;
        c.highlight.green[i] = 255;
        // Contrast 15 makes drawn pixels take the colour itself, so the 255 bytes read back
        // exactly.
        c.normalContrast[i] = c.highlightContrast[i] = 15;
    }
    return c;
}

// An RGB32 frame shown as text: '.' untouched, 'n' normal, 'h' highlight.
struct Frame {
    // Filled with 0x40 so that an untouched byte can be told apart from a written 0 or 255.
    std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4, 0x40);
    SpuFrameTarget target(bool flip = false, int width = kWidth, int height = kHeight) {
        // Pitch and bytes per pixel stay those of the full 16-pixel frame. Width and height give
        // the picture the walk may draw into.
        return SpuFrameTarget{bytes.data(), bytes.size(), kOutputRgb32, kWidth * 4, 4, flip, width, height, kPlain};
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (int r = 0; r < kHeight; ++r) {
            std::string row;
            for (int c = 0; c < kWidth; ++c) {
                const uint8_t* p = &bytes[size_t(r * kWidth + c) * 4];
                // Blue 255 reads as normal, green 255 as highlight and blue 0x40 as untouched.
                // Anything else becomes '?', so a wrong blend cannot pass as any of them.
                row += p[0] == 255 ? 'n' : p[1] == 255 ? 'h' : p[0] == 0x40 ? '.' : '?';
            }
            out.push_back(row);
        }
        return out;
    }
};

struct SplitCase {
    const char* what;
    int32_t column, length;
    std::string row;  // row 2 of the frame
};

TEST(SpuComposite, HighlightSplitsRunsAtStartXAndStopX) {
    // Highlight columns 4..7 (StopX 8 excluded), rows 2..3.
    const SpuHighlight highlight{true, 4, 2, 8, 3};
    // Each run sits on row 2 and is split where it crosses column 4 or column 8. For example, a
    // run from column 1 with length 5 covers columns 1 to 5, so 1 to 3 are normal and 4 and 5 are
    // highlighted.
    const SplitCase cases[] = {
        {"ends before StartX", 0, 3, "nnn............."},
        {"ends exactly at StartX", 0, 4, "nnnn............"},
        {"ends between the edges", 1, 5, ".nnnhh.........."},
        {"passes both edges", 0, 10, "nnnnhhhhnn......"},
        {"inside", 4, 4, "....hhhh........"},
        {"from inside beyond StopX", 5, 6, ".....hhhnnn....."},
        {"at StopX", 8, 3, "........nnn....."},
    };
    for (const SplitCase& c : cases) {
        Frame f;
        // Entry 0 skips to the run's column on row 2 with value 255, and one run of value 1
        // follows.
        const auto runs = runList({{2 * kWidth + c.column, 255}, {c.length, 1}});
        drawSpuRuns(*runs, highlight, colours(), f.target());
        EXPECT_EQ(f.rows()[2], c.row) << c.what;
    }
}

TEST(SpuComposite, HighlightRowsIncludeStartYAndStopY) {
    Frame f;
    // One run of 12 on each of rows 1..4.
    std::vector<std::pair<int32_t, uint8_t>> e{{kWidth, 255}};
    for (int r = 1; r <= 4; ++r) e.push_back({12, 1}), e.push_back({kWidth - 12, 255});
    const auto runs = runList(e);
    // The highlight covers columns 2 to 5 on rows 2 and 3. Both the StartY row and the StopY row
    // are highlighted, unlike the StopX column.
    drawSpuRuns(*runs, SpuHighlight{true, 2, 2, 6, 3}, colours(), f.target());
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"................", "nnnnnnnnnnnn....", "nnhhhhnnnnnn....",
                                                  "nnhhhhnnnnnn....", "nnnnnnnnnnnn....", "................"}));
}

TEST(SpuComposite, FlipPutsSubpictureRowZeroOnTheLastFrameRow) {
    Frame f;
    // Subpicture row 0 has a 3-pixel run at columns 0 to 2. Skips of 13 and 2 carry the walk to
    // row 1, column 2, where a 2-pixel run follows.
    const auto runs = runList({{0, 255}, {3, 1}, {kWidth - 3, 255}, {2, 255}, {2, 1}});
    // With the flip, row 0 lands on frame row 5 and row 1 on frame row 4. Columns are unchanged.
    drawSpuRuns(*runs, SpuHighlight{}, colours(), f.target(true));
    EXPECT_EQ(f.rows(), (std::vector<std::string>{"................", "................", "................",
                                                  "................", "..nn............", "nnn............."}));
}

struct BoundCase {
    const char* what;
    std::vector<std::pair<int32_t, uint8_t>> entries;
    int width, height;   // the picture the frame holds
    size_t bufferBytes;  // 0: the whole frame
    std::vector<std::string> rows;
};

TEST(SpuComposite, RunsAreBoundedToRowFrameAndBuffer) {
    const std::string blank(kWidth, '.');
    // In the first two cases, 12 skipped pixels plus an 8-pixel run would cover columns 12 to 19,
    // which is cut at 15, or at 13 for a 14-wide picture. In the buffer case, 16 * 4 + 8 = 72
    // bytes hold row 0 plus two pixels of row 1, yet row 1's run is not drawn at all. In the
    // end-position case, the 15-pixel run from position 80 brings the position to 95, the end
    // position, and neither that run nor the one after it is drawn.
    const BoundCase cases[] = {
        {"a run past its row's end is cut there",
         {{12, 255}, {8, 1}},
         kWidth,
         kHeight,
         0,
         {"............nnnn", blank, blank, blank, blank, blank}},
        {"a narrower picture cuts at its width",
         {{12, 255}, {8, 1}},
         14,
         kHeight,
         0,
         {"............nn..", blank, blank, blank, blank, blank}},
        {"rows below a smaller frame are skipped",
         {{3 * kWidth, 255}, {4, 1}, {kWidth - 4, 255}, {4, 1}},
         kWidth,
         3,
         0,
         {blank, blank, blank, blank, blank, blank}},
        {"rows the buffer cannot hold are skipped",
         {{0, 255}, {4, 1}, {kWidth - 4, 255}, {4, 1}},
         kWidth,
         kHeight,
         size_t(kWidth) * 4 + 8,
         {"nnnn............", blank, blank, blank, blank, blank}},
        {"a run reaching the end position stops the drawing",
         {{5 * kWidth, 255}, {kWidth - 1, 1}, {1, 255}, {1, 1}},
         kWidth,
         kHeight,
         0,
         {blank, blank, blank, blank, blank, blank}},
        {"nothing after entry 0",
         {{kWidth * kHeight, 255}},
         kWidth,
         kHeight,
         0,
         {blank, blank, blank, blank, blank, blank}},
    };
    for (const BoundCase& c : cases) {
        Frame f;
        SpuFrameTarget t = f.target(false, c.width, c.height);
        // A nonzero bufferBytes replaces the size the walk may write into. The bytes themselves
        // stay in place.
        if (c.bufferBytes) t.size = c.bufferBytes;
        const auto runs = runList(c.entries);
        drawSpuRuns(*runs, SpuHighlight{}, colours(), t);
        EXPECT_EQ(f.rows(), c.rows) << c.what;
    }
}

TEST(SpuComposite, NoFormatOrNoRowLengthDrawsNothing) {
    const auto runs = runList({{0, 255}, {4, 1}});
    Frame f;
    SpuFrameTarget t = f.target();
    // A zero bytes per pixel, format 5 and a zero row pitch in pixels each leave the frame
    // unwritten. Only row 0, where the run would land, is checked.
    t.bytesPerPixel = 0;  // no output type taken yet
    drawSpuRuns(*runs, SpuHighlight{}, colours(), t);
    t = f.target();
    t.outputFormat = 5;
    drawSpuRuns(*runs, SpuHighlight{}, colours(), t);
    runs->rowPitchInPixels = 0;
    drawSpuRuns(*runs, SpuHighlight{}, colours(), f.target());
    EXPECT_EQ(f.rows()[0], std::string(kWidth, '.'));
}

// Frames in order and whether each shows the unit.
struct ShowCase {
    const char* what;
    SpuShowState state;
    bool highlight;
    std::vector<std::pair<int64_t, bool>> frames;
    int64_t firstShownAfter;
};

TEST(SpuComposite, FiveSecondShowingRuleStillFramesAndHighlights) {
    // t is a timed start. A start of 0 acts as a still frame in these cases: the unit is shown,
    // but the showing time does not start.
    const int64_t t = 10'000'000;
    // The limit is inclusive. A frame starting at the first shown time plus kSpuShowingTime still
    // shows it, and one tick later does not. After that the unit stays hidden even for an earlier
    // start, as the first case's final frame at t shows.
    const ShowCase cases[] = {
        {"shown through T + 5 s, then never",
         {true, 1, 1, false, false},
         false,
         {{t, true}, {t + kSpuShowingTime, true}, {t + kSpuShowingTime + 1, false}, {t, false}},
         0},
        {"first drawn on a still frame: stays up, its time starts with the next timed frame",
         {true, 1, 1, false, false},
         false,
         {{0, true}, {0, true}, {t, true}, {t + kSpuShowingTime, true}, {t + kSpuShowingTime + 1, false}},
         0},
        {"a unit that stops itself has no 5 s limit",
         {true, 1, 1, false, true},
         false,
         {{t, true}, {t + 3 * kSpuShowingTime, true}},
         t},
        {"display off", {false, 1, 1, false, false}, false, {{t, false}}, 1},
        {"composite switch off", {true, 0, 1, false, false}, false, {{t, false}}, 1},
        {"a forced unit shows with the composite switch off", {true, 0, 1, true, false}, false, {{t, true}}, t},
        {"nothing to show", {true, 1, 0, false, false}, false, {{t, false}}, 0},
        {"a highlight shows it regardless and keeps the time",
         {false, 0, 0, false, false},
         true,
         {{t, true}, {t * 100, true}},
         0},
        {"a highlight over an expired unit", {true, 1, t, false, false}, true, {{t + 2 * kSpuShowingTime, true}}, t},
        {"still frames inside the showing time", {true, 1, t, false, false}, false, {{0, true}, {t + 1, true}}, t},
    };
    for (const ShowCase& c : cases) {
        SpuShowState s = c.state;
        for (auto [start, shown] : c.frames)
            EXPECT_EQ(spuShowsOnFrame(s, c.highlight, start), shown) << c.what << " " << start;
        // The expected value is the first timed start when that start began the count, and 0 after
        // expiry in the first two cases. It is left as given when the unit stayed hidden, or when
        // a highlight alone showed it.
        EXPECT_EQ(s.firstShownTime, c.firstShownAfter) << c.what;
    }
}

TEST(SpuComposite, Yuy2PairsFollowTheBufferGrid) {
    // A run starting on the second pixel of a pair writes chroma3 first.
    std::vector<uint8_t> frame(size_t(kWidth) * 2 * 2, 0);
    const auto runs = runList({{3, 255}, {3, 1}});
    SpuDrawColours c{};
    c.normal.luma[1] = 50, c.normal.chroma2[1] = 60, c.normal.chroma3[1] = 70, c.normalContrast[1] = 15;
    drawSpuRuns(*runs, SpuHighlight{}, c,
                SpuFrameTarget{frame.data(), frame.size(), kOutputYuy2, kWidth * 2, 2, false, kWidth, 2, kPlain});
    // Pixel 3 is the second of its pair, so it takes chroma3 (70). Pixel 4 opens a pair with
    // chroma2 (60), and pixel 5 closes it with 70. Bytes 4 and 12, beside the run, stay 0.
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 6, frame.begin() + 12),
              (std::vector<uint8_t>{50, 70, 50, 60, 50, 70}));
    EXPECT_EQ(frame[4], 0);
    EXPECT_EQ(frame[12], 0);
}

// The walk with the MMX and SSE2 blenders inlined draws what it draws with the
// plain ones, byte for byte: random run lists over an odd-width picture (runs
// of 1..40 pixels that start on odd columns, pass the row's end and so the
// area's right edge, end on the frame's last byte), with a highlight to split
// them and every contrast, in each format, both ways up.
TEST(SpuComposite, EveryLevelDrawsTheSameFrame) {
    // An odd width gives rows of 37 pixels, so runs cut at a row's end leave odd-length tails.
    constexpr int32_t width = 37, height = 9;
    std::mt19937 random(5);
    for (int format = 0; format < kOutputFormatCount; ++format)
        for (int trial = 0; trial < 40; ++trial) {
            auto runs = std::make_unique<SpuRunList>();
            runs->rowPitchInPixels = width;
            // Here endPosition is width * height, one past the last pixel, unlike in runList.
            runs->endPosition = uint32_t(width * height);
            // Entry 0 skips 0 to 4 pixels, so the first run can start on an odd column.
            runs->lengths[0] = int32_t(random() % 5), runs->colours[0] = kSpuTransparent;
            uint32_t e = 0, position = uint32_t(runs->lengths[0]);
            // Runs are added until the position reaches endPosition - 1 or 399 entries are used.
            // Each length is capped so that no run passes endPosition - 1.
            while (position < runs->endPosition - 1 && e + 1 < 400) {
                ++e;
                runs->lengths[e] =
                    std::min<int32_t>(1 + int32_t(random() % 40), int32_t(runs->endPosition - 1 - position));
                // On average one run in five is transparent, and the rest take values 0 to 3.
                runs->colours[e] = random() % 5 == 0 ? kSpuTransparent : uint8_t(random() % 4);
                position += uint32_t(runs->lengths[e]);
            }
            runs->count = e;
            SpuDrawColours c{};
            for (int i = 0; i < 4; ++i) {
                c.normal.luma[i] = int32_t(random() & 255), c.normal.chroma2[i] = int32_t(random() & 255);
                c.normal.chroma3[i] = int32_t(random() & 255), c.normal.red[i] = int32_t(random() & 255);
                c.normal.green[i] = int32_t(random() & 255), c.normal.blue[i] = int32_t(random() & 255);
                c.normal.word565[i] = random() & 0xFFFF, c.normal.word555[i] = random() & 0x7FFF;
                c.highlight = c.normal;
                std::swap(c.highlight.red[i], c.highlight.blue[i]);
                c.highlight.luma[i] ^= 0x55, c.highlight.word565[i] ^= 0xFFFF, c.highlight.word555[i] ^= 0x7FFF;
                // Contrasts from 0 to 15 are drawn at random, separately for normal and
                // highlighted pixels.
                c.normalContrast[i] = random() % 16, c.highlightContrast[i] = random() % 16;
            }
            // The highlight is on in three of every four trials, and its stop column may pass the
            // width by up to 3.
            const SpuHighlight highlight{trial % 4 != 0, int32_t(random() % width), int32_t(random() % height),
                                         int32_t(random() % (width + 4)), int32_t(random() % height)};
            // Odd trials draw bottom-up.
            const bool flip = trial % 2 == 1;
            const uint32_t bpp = kFormatBytesPerPixel[format];
            std::vector<uint8_t> background(size_t(width) * height * bpp);
            for (auto& b : background) b = uint8_t(random());
            auto drawAt = [&](int32_t level) {
                std::vector<uint8_t> frame = background;
                drawSpuRuns(*runs, highlight, c,
                            SpuFrameTarget{frame.data(), frame.size(), format, int32_t(width * bpp), bpp, flip, width,
                                           height, level});
                return frame;
            };
            const std::vector<uint8_t> plain = drawAt(kPlain);
            // The plain walk must change the background, so that the level comparison covers drawn
            // bytes.
            ASSERT_NE(plain, background) << "format " << format << " trial " << trial;
            // The level 0 and level 3 walks must reproduce the plain walk's bytes exactly.
            for (int32_t level : {0, 3})
                ASSERT_EQ(drawAt(level), plain) << "level " << level << " format " << format << " trial " << trial;
        }
}

}  // namespace
