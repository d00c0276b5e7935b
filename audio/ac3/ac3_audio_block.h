// Side information of one audio block (everything before the mantissas).
#pragma once

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// Reads one block's side information into the record; fields not sent keep
// their earlier values. Raises frameError (and stops at that field) for a
// bandwidth code above 60, a coupling range that ends before it begins, delta
// segments that run past the last band, a skip field longer than the frame,
// or side information running past the frame.
void parseAudioBlock(const Ac3Bsi* bsi, Ac3AudioBlock* blk);

}  // namespace ac3
