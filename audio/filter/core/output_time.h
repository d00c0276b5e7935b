// Which decoded frames carry a start time downstream.
#pragma once

#include <cstdint>
#include <optional>

namespace audiofilter {

constexpr int64_t kTimeBehindLimit = 10'000'000;  // one second
constexpr int64_t kTimeAheadLimit = 100'000'000;  // ten seconds

// The output start time of a frame whose input stamp is time: none for a
// stamp of 0 (no time), without a clock, or for a stamp more than a second
// behind or ten seconds ahead of the stream time; else time + offset.
std::optional<int64_t> outputStartTime(int64_t time, bool haveStreamTime, int64_t streamTime, int64_t offset);

}  // namespace audiofilter
