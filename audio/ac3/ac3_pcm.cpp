// S16LE output of the folded stereo block.
#include "audio/ac3/ac3_pcm.h"

#include "audio/ac3/ac3_state.h"

namespace ac3 {

namespace {
// The kernel that interleaveStereo calls through: the byte loop until selectPcmKernel swaps in a
// vector kernel.
InterleaveFn activeInterleave = interleaveStereoReference;
}

// The casts to uint16_t keep the two's-complement bits, so writing the low byte and then the high
// byte gives S16LE on any host; e.g. -2 is 0xFFFE, written FE FF.
void interleaveStereoReference(uint8_t* dst, const int16_t* left, const int16_t* right) {
    for (int n = 0; n < 256; ++n) {
        uint16_t l = static_cast<uint16_t>(left[n]), r = static_cast<uint16_t>(right[n]);
        dst[4 * n] = static_cast<uint8_t>(l);
        dst[4 * n + 1] = static_cast<uint8_t>(l >> 8);
        dst[4 * n + 2] = static_cast<uint8_t>(r);
        dst[4 * n + 3] = static_cast<uint8_t>(r >> 8);
    }
}

InterleaveFn interleaveKernelForLevel(int cpuLevel) {
    // Level 3 takes the SSE2 kernel; every other value, 0 included, takes MMX.
    return cpuLevel == 3 ? interleaveStereoSse2 : interleaveStereoMmx;
}

void selectPcmKernel(int cpuLevel) { activeInterleave = interleaveKernelForLevel(cpuLevel); }

void interleaveStereo(uint8_t* dst, const int16_t* left, const int16_t* right) { activeInterleave(dst, left, right); }

}  // namespace ac3
