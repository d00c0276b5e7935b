/*
 * Runs outputStartTime over a table of stamps, stream times and offsets, at and just past each
 * edge of the one-second-behind, ten-seconds-ahead window.
 */
#include "audio/filter/core/output_time.h"

#include <gtest/gtest.h>

#include <limits>

namespace audiofilter {
namespace {

// Ten million units make one second, as kTimeBehindLimit counts them.
constexpr int64_t kSecond = 10'000'000;

struct TimeCase {
    const char* what;
    int64_t time;
    bool clock;
    int64_t streamTime;
    int64_t offset;
    std::optional<int64_t> expected;
};

// E.g. 2 s - 1 against 3 s is one unit more than a second behind, so no time; 2 s against 3 s is
// inside and then gains the 5 s offset, giving 7 s; 1 s against the lowest stream time overflows,
// saturates to the maximum and falls outside.
const TimeCase kCases[] = {
    {"on time", 3 * kSecond, true, 3 * kSecond, 0, 3 * kSecond},
    {"offset added", 3 * kSecond, true, 3 * kSecond, 4'000'000, 3 * kSecond + 4'000'000},
    {"negative offset", 3 * kSecond, true, 3 * kSecond, -4'000'000, 3 * kSecond - 4'000'000},
    {"a stamp of 0 is no time", 0, true, 0, 4'000'000, std::nullopt},
    {"no clock", 3 * kSecond, false, 0, 0, std::nullopt},
    {"one second behind", 2 * kSecond, true, 3 * kSecond, 0, 2 * kSecond},
    {"just over a second behind", 2 * kSecond - 1, true, 3 * kSecond, 0, std::nullopt},
    {"1.5 s behind", 15 * kSecond, true, 165 * kSecond / 10, 0, std::nullopt},
    {"ten seconds ahead", 13 * kSecond, true, 3 * kSecond, 0, 13 * kSecond},
    {"just over ten seconds ahead", 13 * kSecond + 1, true, 3 * kSecond, 0, std::nullopt},
    {"11 s ahead", 14 * kSecond, true, 3 * kSecond, 0, std::nullopt},
    {"the window is judged before the offset", 2 * kSecond, true, 3 * kSecond, 5 * kSecond, 7 * kSecond},
    {"negative stream time (before the start)", 1 * kSecond, true, -2 * kSecond, 0, 1 * kSecond},
    {"extreme stream time does not overflow", kSecond, true, std::numeric_limits<int64_t>::min(), 0, std::nullopt},
    {"extreme stream time ahead does not overflow", -kSecond, true, std::numeric_limits<int64_t>::max(), 0,
     std::nullopt},
};

class OutputTimeTest : public ::testing::TestWithParam<TimeCase> {};

// Optionals are compared whole, so an expected nullopt also fails if any time comes back.
TEST_P(OutputTimeTest, StampsOnlyInsideTheClockWindow) {
    const TimeCase& c = GetParam();
    EXPECT_EQ(outputStartTime(c.time, c.clock, c.streamTime, c.offset), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Window, OutputTimeTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace audiofilter
