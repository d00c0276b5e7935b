/*
 * Derives frame durations in 100-ns units from the frame rate code, scales them by rate and
 * lengthens them for deinterlacing. The file also checks output times against the clock and picks
 * a frame's start time.
 */
#include "video/filter/core/frame_timing.h"

namespace vfilter {

// Entry 0 is 0.0, so code 0 yields a zero duration; code 3 yields 400000 (25 fps).
const double kFrameDurationTable[9] = {
    0.0,
    10000000.0 / 23.976,
    10000000.0 / 24.0,
    10000000.0 / 25.0,
    10000000.0 / 29.97,
    10000000.0 / 30.0,
    10000000.0 / 50.0,
    10000000.0 / 59.94,
    10000000.0 / 60.0,
};

RefTime baseFrameDuration(int frameRateCode) {
    // Any code outside 0 to 8 falls back to entry 3, 400000 units.
    if (frameRateCode < 0 || frameRateCode > 8) return static_cast<RefTime>(kFrameDurationTable[3]);
    return static_cast<RefTime>(kFrameDurationTable[frameRateCode]);
}

RefTime computeFrameDuration(RefTime base, double rate, int32_t deinterlaceMode, bool filmDetected) {
    RefTime duration = static_cast<RefTime>(static_cast<double>(base) * rate);
    // Integer multiply before divide: 400000 becomes 400000 * 125 / 100 = 500000.
    if (deinterlaceMode == 1 || (deinterlaceMode == 0 && filmDetected)) duration = duration * 125 / 100;
    return duration;
}

bool inClockWindow(RefTime start, RefTime streamTime) {
    // 10,000,000 units is one second and 100,000,000 is ten seconds.
    return streamTime - 10000000 <= start && start <= streamTime + 100000000;
}

RefTime frameStartTime(RefTime pictureTime, RefTime lastOutputTime) {
    return pictureTime > 0 ? pictureTime : lastOutputTime;
}

RefTime drainStartTime(RefTime pictureTime, RefTime lastOutputTime) {
    return pictureTime != 0 ? pictureTime : lastOutputTime;
}

}  // namespace vfilter
