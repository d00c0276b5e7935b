// Exponent decoding: grouped differences into one exponent per bin.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

enum ExponentSetKind { kFbwExponents = 1, kCouplingExponents = 2, kLfeExponents = 4 };

// 125 entries of three differences (-2 ... 2) each, A/52's grouping.
extern int16_t exponentGroupTable[125][3];

void buildExponentGroupTable();

// Decodes one set. expstr 0 leaves out unchanged; 1, 2, 3 write each
// exponent 1, 2 or 4 times. For full-bandwidth and LFE sets out[0] is
// absexp itself and the groups continue at out[1]; a coupling set starts
// from absexp and writes from out[0]. A group code above 124 or an exponent
// leaving 0 ... 24 raises frameError and ends the set (what is written stays
// within 0 ... 24).
void decodeExponentSet(int kind, int expstr, int ngrps, int absexp, const uint16_t* groups, int16_t* out);

// Every set of the block: channels, coupling, LFE.
void decodeExponents(const Ac3Bsi* bsi, Ac3AudioBlock* blk);

}  // namespace ac3
