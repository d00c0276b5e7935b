// Presentation-time map: ties the start time of each received sample to the
// ring position of its payload, so a picture can be given the time of the
// sample it began in.
#pragma once

#include <cstdint>

#include "video/engine/engine_state.h"

namespace mpeg2 {

constexpr uint32_t kPtsSlots = 1024;  // holds at most 1023 entries
// A picture matches an entry recorded within this many bytes of its start.
constexpr uint32_t kPtsWindowBytes = 2048;

struct PtsEntry {
    uint32_t bytePosition;  // ring byte position, 0 ... 524,287
    ReferenceTime time;
};

struct PtsMap {
    PtsEntry entries[kPtsSlots];
    uint32_t readIndex;   // oldest entry
    uint32_t writeIndex;  // next slot; readIndex == writeIndex means empty
    // Ring byte of the start code of the last picture header parsed.
    uint32_t pictureStart;
};
extern PtsMap ptsMap;

// Records {bytePosition, *time}; a full map drops its oldest entry.
void pushPts(uint32_t bytePosition, const ReferenceTime* time);
// The time of the stream at the read position: 1 with *time set (the match
// and every older entry dropped), or 0 with *time and the map untouched.
int findPts(ReferenceTime* time);

// The time of the picture whose header was parsed last. A sample's time
// belongs to the first picture that starts in its payload, so the newest
// entry recorded at or up to kPtsWindowBytes before the picture's start code
// is its time: 1 with *time set, that entry and every older one dropped.
// Otherwise 0 with *time untouched: the picture started in a payload whose
// time an earlier picture took, or in an untimed one, and has no time of its
// own; the entries before its start are dropped, those behind it are kept.
// Positions are compared along the ring, across its wrap.
int findPictureTime(ReferenceTime* time);

}  // namespace mpeg2
