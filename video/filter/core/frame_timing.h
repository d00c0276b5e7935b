// Frame durations, the clock window for output time stamps, and the time a
// frame starts at when its picture brought none.
#pragma once

#include <cstdint>

namespace vfilter {

using RefTime = int64_t;

// 10,000,000 / nominal rate, by frame_rate_code 0 to 8.
extern const double kFrameDurationTable[9];

// The table entry truncated to whole 100-ns units. Reserved codes (9 to 15)
// are read as 25 frames per second rather than past the table.
RefTime baseFrameDuration(int frameRateCode);

// Rate applied in double arithmetic and truncated; then a quarter longer in
// deinterlace mode 1, or in mode 0 once film was detected.
RefTime computeFrameDuration(RefTime base, double rate, int32_t deinterlaceMode, bool filmDetected);

// One second before to ten seconds after the stream time, inclusive.
bool inClockWindow(RefTime start, RefTime streamTime);

// Normal road: a positive picture time wins, else the running time.
RefTime frameStartTime(RefTime pictureTime, RefTime lastOutputTime);
// End-of-stream drain: any nonzero picture time wins (negative too).
RefTime drainStartTime(RefTime pictureTime, RefTime lastOutputTime);

}  // namespace vfilter
