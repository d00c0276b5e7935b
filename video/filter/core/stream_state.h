// The streaming road's record of the stream: pending resets, the picture
// selection state and the time bookkeeping. Kept process-wide beside the
// process-wide engine.
#pragma once

#include <cstdint>

#include "video/filter/core/picture_selection.h"

namespace vfilter {

struct VideoStreamState {
    bool flushPending = false;  // full reset at the next sample
    bool resetPending = false;  // soft reset at the next sample
    int32_t pictureState = kWaitSequence;
    double playbackRate = 1.0;
    int64_t baseFrameDuration = 0;
    int64_t frameDuration = 0;
    int64_t lastOutputTime = 0;
    ReferenceTimes referenceTimes;
};

}  // namespace vfilter
