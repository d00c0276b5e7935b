// The S16LE interleave of a folded block: 256 pairs, left first.
#pragma once

#include <cstdint>

namespace ac3 {

using InterleaveFn = void (*)(uint8_t* dst, const int16_t* left, const int16_t* right);

// Plain definition: byte by byte, little-endian.
void interleaveStereoReference(uint8_t* dst, const int16_t* left, const int16_t* right);
// MMX word interleave, four pairs at a time.
void interleaveStereoMmx(uint8_t* dst, const int16_t* left, const int16_t* right);
// SSE2 word interleave, eight pairs at a time.
void interleaveStereoSse2(uint8_t* dst, const int16_t* left, const int16_t* right);

// The interleave of CpuLevel 0 .. 3.
InterleaveFn interleaveKernelForLevel(int cpuLevel);
// Makes interleaveStereo use the kernel of this level.
void selectPcmKernel(int cpuLevel);

}  // namespace ac3
