/*
 * Evaluates the still-timer rule from the tick record by combining three unsigned tick
 * differences.
 */
#include "video/filter/core/still_rule.h"

namespace vfilter {

bool stillDue(const StillTicks& ticks, uint32_t now, bool subpictureChanged) {
    const bool stalled = now - ticks.lastDelivery > 100;
    // A sample that delivered no data counts as no flow, whatever lastReceive says.
    const bool noData = !ticks.dataSinceDelivery || now - ticks.lastReceive >= 100;
    const bool recentDiscontinuity = now - ticks.lastDiscontinuity <= 2000;
    return stalled && noData && (recentDiscontinuity || subpictureChanged);
}

}  // namespace vfilter
