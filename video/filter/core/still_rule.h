// When the 40 ms still timer re-delivers the last picture.
#pragma once

#include <cstdint>

namespace vfilter {

struct StillTicks {
    uint32_t lastDiscontinuity = 0;
    uint32_t lastReceive = 0;
    uint32_t lastDelivery = 0;
    bool dataSinceDelivery = false;
};

// Nothing passed selection for more than 100 ms, no data flowed for 100 ms,
// and a discontinuity was seen within the last 2,000 ms or the subpicture
// (a unit or a button highlight) changed since the last re-delivery: a menu
// still whose cell lasted longer than two seconds must still show each new
// highlight. Differences are unsigned, so the tick counter's wrap does no
// harm.
bool stillDue(const StillTicks& ticks, uint32_t now, bool subpictureChanged = false);

}  // namespace vfilter
