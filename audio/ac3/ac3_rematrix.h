// 2/0 rematrixing: undoes the encoder's sum/difference coding of the
// flagged bands.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// Number of rematrixing bands in force: four, or fewer when coupling starts
// below bin 61 (the last band then ends where coupling begins).
int rematrixBandCount(const Ac3AudioBlock* blk);

void rematrix(Ac3AudioBlock* blk, int16_t rows[6][256]);

}  // namespace ac3
