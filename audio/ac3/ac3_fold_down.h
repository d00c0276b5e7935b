// Fold-down of the transformed channels to a stereo pair, each side
// normalised to 16 bits by its own per-block gain.
#pragma once

#include <cstdint>

namespace ac3 {

// Channel rows summed into each side for an acmod; -1 ends a list.
struct FoldDownRoute {
    int8_t left[3];
    int8_t right[3];
};
extern const FoldDownRoute kFoldDownRoutes[8];

// Sums up to three 256-sample rows (nullptr for an unused one) and scales
// the block into dst: up by floor(32767 / peak) (at most 6) when the peak
// fits, else down by floor(peak / 32767) + 1, truncating.
void foldDownChannel(int16_t* dst, const int16_t* a, const int16_t* b, const int16_t* c);

using FoldDownFn = void (*)(int16_t* dst, const int16_t* a, const int16_t* b, const int16_t* c);
// SSE2 build, bit for bit foldDownChannel.
void foldDownChannelSse2(int16_t* dst, const int16_t* a, const int16_t* b, const int16_t* c);
// The fold-down of CpuLevel 0 .. 3 (the plain one below SSE2).
FoldDownFn foldDownKernelForLevel(int cpuLevel);
// Makes foldDownToStereo use the kernel of this level.
void selectFoldDownKernel(int cpuLevel);

}  // namespace ac3
