// The logo's on/off pattern over a fake clock, and where it lands.
#include <gtest/gtest.h>

#include <vector>

#include "video/filter/converters/converter_state.h"
#include "video/filter/converters/logo_mask.h"
#include "video/filter/converters/logo_stamp.h"

namespace vfilter {
namespace {

// The time fakeClock returns. Each test sets it before calling stampLogoIfDue.
uint32_t fakeNow = 0;
uint32_t fakeClock() { return fakeNow; }

// A zeroed YUY2 picture of two bytes per pixel, whose pitch can exceed the row by extra bytes.
struct Yuy2Picture {
    int32_t width, height, pitch;
    std::vector<uint8_t> bytes;
    Yuy2Picture(int32_t w, int32_t h, int32_t extra = 0)
        : width(w), height(h), pitch(2 * w + extra), bytes(size_t(pitch) * h, 0) {}
    // The format is a parameter so the same buffer can be offered as a non-YUY2 target.
    LogoTarget target(int32_t format = kOutputYuy2) {
        return {format, pitch, width, height, bytes.data(), bytes.size()};
    }
    // True while every byte is still zero, which means nothing was stamped.
    bool clean() const {
        return std::all_of(bytes.begin(), bytes.end(), [](uint8_t v) { return v == 0; });
    }
};

TEST(LogoStamp, OnOffPatternFollowsTheClock) {
    struct Step {
        uint32_t now;
        bool stamped, visibleAfter;
        uint32_t tickAfter;
    };
    // Starting off at tick 1000, the logo switches on only once more than 1,800,000 ms have
    // passed: 1801000 is exactly that much, and 1801001 is one past. It stays on while at most
    // 5000 ms have passed since the switch, since 1806001 - 1801001 = 5000. Each switch makes its
    // own time the new tick. The frame that switches the logo off is stamped, while the frame that
    // switches it on is not.
    const Step steps[] = {
        {1801000, false, false, 1000},                                     // exactly 30 minutes: not yet
        {1801001, false, true, 1801001},                                   // switches on, this frame is not stamped
        {1801002, true, true, 1801001},   {1806001, true, true, 1801001},  // exactly 5 s: still on
        {1806002, true, false, 1806002},                                   // switches off and is still stamped
        {1806003, false, false, 1806002}, {3606002, false, false, 1806002}, {3606003, false, true, 3606003},
    };
    LogoState state{false, 1000};
    Yuy2Picture picture(720, 16);
    for (const Step& s : steps) {
        fakeNow = s.now;
        // Cleared each step so that clean() reflects only this step's stamp.
        std::fill(picture.bytes.begin(), picture.bytes.end(), 0);
        SCOPED_TRACE(s.now);
        EXPECT_EQ(stampLogoIfDue(state, fakeClock, picture.target()), s.stamped);
        EXPECT_EQ(!picture.clean(), s.stamped);
        EXPECT_EQ(state.logoVisible, s.visibleAfter);
        EXPECT_EQ(state.logoToggleTick, s.tickAfter);
    }
}

TEST(LogoStamp, TickWrapAroundAndLongUptime) {
    Yuy2Picture picture(720, 16);
    LogoState fresh;  // at load: off, tick 0
    // 1800001 ms after tick 0 is past the 30 minutes, so a fresh state switches on at the first
    // call.
    fakeNow = 1800001;
    stampLogoIfDue(fresh, fakeClock, picture.target());
    EXPECT_TRUE(fresh.logoVisible);  // a system up for more than 30 minutes switches it on at once

    LogoState wrapping{true, 0xFFFFF000u};
    // In 32 bits, 0x100 - 0xFFFFF000 is 0x1100, which is 4352 ms. That is under the 5000 ms on
    // time, so the logo stays on and is stamped.
    fakeNow = 0x00000100u;  // 4,352 ms later across the wrap
    EXPECT_TRUE(stampLogoIfDue(wrapping, fakeClock, picture.target()));
    EXPECT_TRUE(wrapping.logoVisible);
}

TEST(LogoStamp, MaskLandsOnRowsOneToNineBeforeTheRightEdge) {
    for (int32_t extra : {0, 64}) {
        Yuy2Picture picture(720, 20, extra);
        stampLogo(picture.target());
        const LogoMask& mask = logoMask();
        bool any = false;
        for (int32_t r = 0; r < 20; ++r) {
            for (int32_t i = 0; i < picture.pitch; ++i) {
                const uint8_t v = picture.bytes[size_t(r) * picture.pitch + i];
                // The mask starts 72 pixels before the right edge, at byte 2 * 648 = 1296 of a
                // 720-wide row. It spans 128 bytes (64 pixels) and ends 16 bytes before the row's
                // end. A wider pitch does not move it.
                const int32_t first = 2 * (720 - 72);
                // Only rows 1 to 9 receive mask rows 0 to 8. Every other byte, including the pitch
                // padding, must stay zero.
                const bool inside = r >= 1 && r <= 9 && i >= first && i < first + 128;
                ASSERT_EQ(v, inside ? mask[r - 1][i - first] : 0) << "row " << r << " byte " << i;
                any |= v != 0;
                if (v) {
                    // In YUY2 the odd bytes are chroma, so only luma bytes may carry the logo.
                    EXPECT_EQ(i % 2, 0) << "chroma byte changed";
                }
            }
        }
        EXPECT_TRUE(any);
    }
}

TEST(LogoStamp, OrKeepsThePicturesBits) {
    Yuy2Picture picture(128, 12);
    std::fill(picture.bytes.begin(), picture.bytes.end(), 0x0F);
    stampLogo(picture.target());
    // The low four bits set beforehand survive, as they do when the mask is ORed in.
    for (uint8_t v : picture.bytes) EXPECT_EQ(v & 0x0F, 0x0F);
}

TEST(LogoStamp, OnlyYuy2AndOnlyWhereItFits) {
    struct Case {
        int32_t format, width, height;
        size_t bufferCut;
    };
    // Each case lacks one requirement: an RGB format, a width under 72, a height under 10, or a
    // buffer that ends one byte early. In that last case, 23040 - (8640 + 17) = 14383 bytes
    // remain, while the mask's last row ends at 1440 * 9 + 1424 = 14384.
    const Case cases[] = {{kOutputRgb32, 720, 16, 0},
                          {kOutputRgb565, 720, 16, 0},
                          {kOutputYuy2, 71, 16, 0},
                          {kOutputYuy2, 720, 9, 0},
                          {kOutputYuy2, 720, 16, 1440 * 6 + 17}};
    for (const Case& c : cases) {
        Yuy2Picture picture(c.width, c.height);
        LogoTarget t = picture.target(c.format);
        t.bufferSize -= c.bufferCut;
        stampLogo(t);
        EXPECT_TRUE(picture.clean()) << c.format << " " << c.width << "x" << c.height;
        // Even a visible logo, with the clock 10 ms after its tick, draws nothing into such a
        // target.
        LogoState on{true, 0};
        fakeNow = 10;
        stampLogoIfDue(on, fakeClock, t);
        EXPECT_TRUE(picture.clean());
    }
    // The smallest picture that takes the logo.
    Yuy2Picture smallest(72, 10);
    // 72 pixels leave room for the mask's 64 plus the 8 after it, and 10 rows cover row 0 plus
    // mask rows 1 to 9.
    stampLogo(smallest.target());
    EXPECT_FALSE(smallest.clean());
}

}  // namespace
}  // namespace vfilter
