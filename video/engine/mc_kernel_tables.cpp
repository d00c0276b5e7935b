// The kernel tables and their set-up record, filled by CPU level.
#include "video/engine/mc_kernels.h"

namespace mpeg2 {

// One record shared by every kernel; the caller sets it before each call.
McKernelArgs mcKernelArgs;
McKernel mcKernels16[8];
McKernel mcKernels8[8];

// Must run before any table entry is called: the tables have static storage and start as null
// pointers. Levels 2 and 3 get the byte-average family; every other value gets plain MMX.
void fillMotionKernelTables(int cpuLevel) {
    if (cpuLevel == 2 || cpuLevel == 3) {
        // Each array follows the table order: put at full, V, H, HV, then the four averages, so
        // index yHalf + 2 * xHalf plus 4 for an average.
        const McKernel exact16[8] = {mcPut16Full,       mcPut16VMmxExt, mcPut16HMmxExt, mcPut16HVMmxExt,
                                     mcAvg16FullMmxExt, mcAvg16VMmxExt, mcAvg16HMmxExt, mcAvg16HVMmxExt};
        const McKernel exact8[8] = {mcPut8Full,       mcPut8VMmxExt, mcPut8HMmxExt, mcPut8HVMmxExt,
                                    mcAvg8FullMmxExt, mcAvg8VMmxExt, mcAvg8HMmxExt, mcAvg8HVMmxExt};
        const McKernel wide16[8] = {mcPut16FullSse2, mcPut16VSse2, mcPut16HSse2, mcPut16HVSse2,
                                    mcAvg16FullSse2, mcAvg16VSse2, mcAvg16HSse2, mcAvg16HVSse2};
        for (int i = 0; i < 8; ++i) {
            // Only the 16-wide table moves to SSE2 at level 3; the 8-wide one keeps the MMX
            // byte-average kernels.
            mcKernels16[i] = cpuLevel == 3 ? wide16[i] : exact16[i];
            mcKernels8[i] = exact8[i];
        }
    } else {
        const McKernel approx16[8] = {mcPut16Full,    mcPut16VMmx, mcPut16HMmx, mcPut16HVMmx,
                                      mcAvg16FullMmx, mcAvg16VMmx, mcAvg16HMmx, mcAvg16HVMmx};
        const McKernel approx8[8] = {mcPut8Full,    mcPut8VMmx, mcPut8HMmx, mcPut8HVMmx,
                                     mcAvg8FullMmx, mcAvg8VMmx, mcAvg8HMmx, mcAvg8HVMmx};
        for (int i = 0; i < 8; ++i) {
            mcKernels16[i] = approx16[i];
            mcKernels8[i] = approx8[i];
        }
    }
}

}  // namespace mpeg2
