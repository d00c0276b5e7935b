// The transform kernels by processor level, and the level itself.
#include <cpuid.h>

#include "audio/ac3/ac3_imdct.h"

namespace ac3 {

namespace {

constexpr ImdctKernels kMmxKernels = {{imdct512MmxClass0, imdct512MmxClass1, imdct512MmxClass2}};
constexpr ImdctKernels kSse2Kernels = {{imdct512Sse2Class0, imdct512Sse2Class1, imdct512Sse2Class2}};

// 3DNow! and the MMX extensions add nothing this transform needs; SSE2
// doubles the lanes.
constexpr const ImdctKernels* kKernelsByLevel[4] = {&kMmxKernels, &kMmxKernels, &kMmxKernels, &kSse2Kernels};

int forcedLevel = -1;

int detectLevel() {
    unsigned a, b, c, d;
    uint32_t standardEdx = 0, extendedEdx = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) standardEdx = d;
    if (__get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        extendedEdx = d;
    }
    // The best instruction set present decides (the transform has no use
    // for 3DNow!, and a processor with SSE2 runs the SSE2 build whatever
    // else it has).
    int level = 0;
    if (extendedEdx & (1u << 31)) level = 1;                                  // 3DNow!
    if ((standardEdx & (1u << 25)) || (extendedEdx & (1u << 22))) level = 2;  // SSE / AMD MMX ext.
    if (standardEdx & (1u << 26)) level = 3;                                  // SSE2
    return level;
}

}  // namespace

const ImdctKernels* activeImdctKernels = &kMmxKernels;

const ImdctKernels& imdctKernelsForLevel(int cpuLevel) {
    if (cpuLevel < 0 || cpuLevel > 3) cpuLevel = 0;
    return *kKernelsByLevel[cpuLevel];
}

int synthesisCpuLevel() { return forcedLevel >= 0 ? forcedLevel : detectLevel(); }

void forceSynthesisCpuLevelForTesting(int level) { forcedLevel = level; }

}  // namespace ac3
