/*
 * Decides whether a decoded frame gets a start time: the stamp's distance from the stream time is
 * judged first, and only a stamp inside the window gets the offset added.
 */
#include "audio/filter/core/output_time.h"

#include <limits>

namespace audiofilter {
namespace {

// a - b without overflow, clamped to the 64-bit range.
int64_t saturatingDifference(int64_t a, int64_t b) {
    int64_t d;
    // Overflow needs opposite signs, so a negative b means the true a - b lies above the range,
    // otherwise below it.
    if (__builtin_sub_overflow(a, b, &d))
        return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return d;
}

}  // namespace

std::optional<int64_t> outputStartTime(int64_t time, bool haveStreamTime, int64_t streamTime, int64_t offset) {
    if (time == 0 || !haveStreamTime) return std::nullopt;
    const int64_t ahead = saturatingDifference(time, streamTime);
    if (ahead < -kTimeBehindLimit || ahead > kTimeAheadLimit) return std::nullopt;
    return time + offset;
}

}  // namespace audiofilter
