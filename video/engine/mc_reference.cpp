// Plain-integer statement of the prediction kernels: the arithmetic every
// SIMD kernel must reproduce bit for bit.
#include "video/engine/mc_kernels.h"

namespace mpeg2 {

namespace {

int averageOf(int a, int b) { return (a + b + 1) >> 1; }

}  // namespace

void mcReferenceKernel(int width, int halfCase, bool average) {
    const McKernelArgs& args = mcKernelArgs;
    const bool vertical = (halfCase & 1) != 0;
    const bool horizontal = (halfCase & 2) != 0;
    for (int row = 0; row < args.rowCount; ++row) {
        const uint8_t* s0 = args.source + row * args.sourcePitch;
        const uint8_t* s1 = s0 + args.sourcePitch;
        uint8_t* out = args.destination + row * args.destinationPitch;
        for (int c = 0; c < width; ++c) {
            int p;
            if (horizontal && vertical) {
                p = (s0[c] + s0[c + 1] + s1[c] + s1[c + 1] + 2) >> 2;
            } else if (horizontal) {
                p = averageOf(s0[c], s0[c + 1]);
            } else if (vertical) {
                p = averageOf(s0[c], s1[c]);
            } else {
                p = s0[c];
            }
            // The right half of a 16-wide row lives in the buffer's right part.
            uint8_t& d = c < 8 ? out[c] : out[kLumaRightOffset + c - 8];
            d = static_cast<uint8_t>(average ? averageOf(p, d) : p);
        }
    }
}

}  // namespace mpeg2
