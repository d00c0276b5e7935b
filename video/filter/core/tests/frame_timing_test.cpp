/*
 * Checks the frame timing helpers against fixed numbers: the base duration per code, scaling by
 * rate and film, the clock window's bounds and the fallbacks for missing start times.
 */
#include <gtest/gtest.h>

#include "video/filter/core/frame_timing.h"

using namespace vfilter;

namespace {

TEST(FrameTiming, TruncatedDurationsOfEveryCode) {
    const RefTime expected[9] = {0, 417083, 416666, 400000, 333667, 333333, 200000, 166833, 166666};
    // Each code from 0 to 8 gives its truncated duration from the table, and code 0 gives zero.
    for (int code = 0; code < 9; ++code) EXPECT_EQ(baseFrameDuration(code), expected[code]) << code;
}

TEST(FrameTiming, ReservedCodesStayInsideTheTable) {
    // Codes 9 to 15 all give 400000, the same as code 3.
    for (int code = 9; code < 16; ++code) EXPECT_EQ(baseFrameDuration(code), 400000) << code;
}

struct DurationCase {
    RefTime base;
    double rate;
    int32_t mode;
    bool film;
    RefTime expected;
};

TEST(FrameTiming, RateAndFilmFactor) {
    // Film and mode 1 scale by five fourths, truncated: 333667 x 1.25 = 417083.75 becomes 417083.
    // A rate multiplies too, so 333667 x 0.5 gives 166833.
    const DurationCase cases[] = {
        {333667, 1.0, 0, false, 333667},
        {333667, 1.0, 0, true, 417083},   // film after the first repeat_first_field frame
        {400000, 1.0, 1, false, 500000},  // mode 1 always lengthens
        {400000, 1.0, 1, true, 500000},
        {333667, 2.0, 0, false, 667334},
        {333667, 1.0, 2, true, 333667},  // other modes never lengthen
        {333667, 0.5, 0, false, 166833},
    };
    for (const DurationCase& c : cases)
        EXPECT_EQ(computeFrameDuration(c.base, c.rate, c.mode, c.film), c.expected)
            << c.base << " x" << c.rate << " mode " << c.mode << " film " << c.film;
}

// The window includes both ends: 10 s before now and 100 s after now are inside it, and one unit
// further out is not.
TEST(FrameTiming, ClockWindowBounds) {
    const RefTime now = 50000000;
    EXPECT_TRUE(inClockWindow(now - 10000000, now));
    EXPECT_FALSE(inClockWindow(now - 10000001, now));
    EXPECT_FALSE(inClockWindow(now - 15000000, now));  // 1.5 s early
    EXPECT_TRUE(inClockWindow(now + 100000000, now));
    EXPECT_FALSE(inClockWindow(now + 110000000, now));  // 11 s late
}

// frameStartTime replaces any time not above zero with the last output time. drainStartTime
// replaces only zero, so a negative time passes through unchanged.
TEST(FrameTiming, MissingTimesContinueFromTheLastOutput) {
    EXPECT_EQ(frameStartTime(0, 1200000), 1200000);
    EXPECT_EQ(frameStartTime(-5, 1200000), 1200000);
    EXPECT_EQ(frameStartTime(7, 1200000), 7);
    EXPECT_EQ(drainStartTime(0, 1200000), 1200000);
    EXPECT_EQ(drainStartTime(-5, 1200000), -5);
}

}  // namespace
