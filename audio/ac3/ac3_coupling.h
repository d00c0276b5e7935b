// Rebuilding a coupled channel from the coupling channel.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// Coupling coordinate of band b of channel ch (phase flag applied).
double couplingCoordinate(const Ac3Bsi* bsi, const Ac3AudioBlock* blk, int ch, int b);

// Writes bins cplstrtmant ... cplendmant - 1 of the channel's row from the
// coupling mantissas (or dither where the coupling bap is 0 and the channel
// dithers), continuing the channel's headroom class. Values beyond 16 bits
// saturate rather than wrap.
void decoupleChannel(int16_t* row, const Ac3Bsi* bsi, Ac3AudioBlock* blk, int ch);

}  // namespace ac3
