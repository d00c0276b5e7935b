// Processor class detection through CPUID.
#pragma once

#include <cstdint>

namespace mpeg2 {

// Raw feature words as CPUID reports them.
struct CpuFeatures {
    uint32_t standardEdx;  // function 1, EDX
    bool hasExtendedLeaf;  // function 0x80000000 reports 0x80000001 or more
    uint32_t extendedEdx;  // function 0x80000001, EDX (0 without the leaf)
};

// Reads the features of the processor we run on.
CpuFeatures queryCpuFeatures();
// The level rules: -1 without MMX, else 0 MMX, 1 3DNow!, 2 MMX extensions, 3 SSE2.
int cpuLevelFromFeatures(const CpuFeatures& features);
// Sets decoderState.cpuLevel from the processor (or a forced test level);
// 0 and cpuLevel unchanged without MMX, else 1.
int detectCpuLevel();

// The level the kernel and converter tables are chosen for: cpuLevel, but 3
// where the MMX extensions put a processor that also has SSE2 at level 2
// (every AMD processor since the Athlon 64). The SSE2 kernels' results equal
// the level-2 kernels', so only the speed differs. A forced level stands.
int kernelLevel();
// The rule of kernelLevel for a level and CPUID function 1's EDX.
int kernelLevelFor(int cpuLevel, uint32_t standardEdx);

// Forced level for tests, -1 none.
extern int forcedCpuLevel;

}  // namespace mpeg2
