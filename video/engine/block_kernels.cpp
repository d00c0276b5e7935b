// The coefficient-kernel table by CPU level.
#include "video/engine/coefficient_kernels.h"

namespace mpeg2 {

BlockKernels blockKernels = {decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx};

BlockKernels blockKernelsForLevel(int cpuLevel) {
    if (cpuLevel == 2 || cpuLevel == 3)
        return {decodeIntraB14MmxExt, decodeIntraB15MmxExt, decodeNonIntraMmxExt};
    return {decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx};
}

}  // namespace mpeg2
