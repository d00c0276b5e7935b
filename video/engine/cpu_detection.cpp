// CPUID-based processor class, with a test override.
#include "video/engine/cpu_detection.h"

#include <cpuid.h>

#include "video/engine/engine_state.h"

namespace mpeg2 {

// Any value 0 or more replaces the detected level in detectCpuLevel, and kernelLevel then returns
// decoderState.cpuLevel with no SSE2 promotion.
int forcedCpuLevel = -1;

namespace {
// Set only by detectCpuLevel, so before that call kernelLevel sees 0 here and never promotes.
uint32_t detectedStandardEdx = 0;  // the processor's, kept for kernelLevel
}

CpuFeatures queryCpuFeatures() {
    CpuFeatures f = {0, false, 0};
    unsigned a, b, c, d;
    // If leaf 1 cannot be read, standardEdx stays 0 and cpuLevelFromFeatures returns -1.
    if (__get_cpuid(1, &a, &b, &c, &d)) f.standardEdx = d;
    // Leaf 0x80000001 only when the maximum extended leaf says it exists.
    unsigned maxExtended = __get_cpuid_max(0x80000000u, nullptr);
    if (maxExtended >= 0x80000001u) {
        f.hasExtendedLeaf = true;
        __cpuid(0x80000001u, a, b, c, d);
        f.extendedEdx = d;
    }
    return f;
}

int cpuLevelFromFeatures(const CpuFeatures& f) {
    // Later tests override earlier ones, so the extended-leaf bits win over SSE2: a processor with
    // SSE2 and AMD's MMX extensions gets 2, and one with SSE2 and 3DNow! but not those extensions
    // gets 1.
    if (!(f.standardEdx & (1u << 23))) return -1;  // no MMX
    int level = kCpuLevelMmx;
    if (f.standardEdx & (1u << 25)) level = kCpuLevelMmxExt;  // SSE
    if (f.standardEdx & (1u << 26)) level = kCpuLevelSse2;
    if (f.hasExtendedLeaf) {
        if (f.extendedEdx & (1u << 31)) level = kCpuLevel3DNow;
        if (f.extendedEdx & (1u << 22)) level = kCpuLevelMmxExt;  // AMD MMX extensions
    }
    return level;
}

int detectCpuLevel() {
    const CpuFeatures features = queryCpuFeatures();
    detectedStandardEdx = features.standardEdx;
    int level = forcedCpuLevel >= 0 ? forcedCpuLevel : cpuLevelFromFeatures(features);
    // Without MMX, decoderState.cpuLevel keeps whatever it held before.
    if (level < 0) return 0;
    decoderState.cpuLevel = level;
    return 1;
}

int kernelLevelFor(int cpuLevel, uint32_t standardEdx) {
    // For example, level 2 with bit 26 set gives 3, while level 1 stays 1 even with SSE2.
    return cpuLevel == kCpuLevelMmxExt && (standardEdx & (1u << 26)) ? int(kCpuLevelSse2) : cpuLevel;
}

int kernelLevel() {
    if (forcedCpuLevel >= 0) return decoderState.cpuLevel;
    return kernelLevelFor(decoderState.cpuLevel, detectedStandardEdx);
}

}  // namespace mpeg2
