// The per-block transform of every full-bandwidth channel.
#include "audio/ac3/ac3_imdct.h"
#include "audio/ac3/ac3_state.h"

namespace ac3 {

void runImdct(const Ac3Bsi* bsi, const Ac3AudioBlock* block, const int16_t coefficients[6][256],
              int16_t imdctOut[5][512]) {
    // The loop is capped at kMaxFbwChannels whatever nfchans says.
    const int channels = bsi->nfchans < kMaxFbwChannels ? bsi->nfchans : kMaxFbwChannels;
    for (int ch = 0; ch < channels; ++ch) {
        // Block-switched channels always take the scalar 256-point pair, at any processor level.
        if (block->blksw[ch]) {
            imdct256(coefficients[ch], imdctOut[ch], delay[ch]);
            continue;
        }
        int cls = block->headroomClass[ch];
        // Any class outside 0 and 2, such as 3, runs the class 1 kernel, which keeps the index
        // within the three entries.
        if (cls != 0 && cls != 2) cls = 1;
        activeImdctKernels->long512[cls](coefficients[ch], imdctOut[ch], delay[ch]);
    }
}

}  // namespace ac3
