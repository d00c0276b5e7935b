// The coefficient-kernel and inverse-DCT tables by CPU level.
#include "video/engine/coefficient_kernels.h"
#include "video/engine/idct.h"

namespace mpeg2 {

// Starts out as the Mmx family, the set blockKernelsForLevel gives for any level other than 2 and
// 3.
BlockKernels blockKernels = {decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx};

BlockKernels blockKernelsForLevel(int cpuLevel) {
    if (cpuLevel == 3) return {decodeIntraB14Sse2, decodeIntraB15Sse2, decodeNonIntraSse2};
    if (cpuLevel == 2) return {decodeIntraB14MmxExt, decodeIntraB15MmxExt, decodeNonIntraMmxExt};
    return {decodeIntraB14Mmx, decodeIntraB15Mmx, decodeNonIntraMmx};
}

IdctKernels idctKernels = {idctPut, idctAddFrameDct, idctAddFieldDct};

// Only level 3 has inverse-DCT kernels of its own; level 2 gets the same plain set as every lower
// level.
IdctKernels idctKernelsForLevel(int cpuLevel) {
    if (cpuLevel == 3) return {idctPutSse2, idctAddFrameDctSse2, idctAddFieldDctSse2};
    return {idctPut, idctAddFrameDct, idctAddFieldDct};
}

}  // namespace mpeg2
