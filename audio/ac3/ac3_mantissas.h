// Mantissa unpacking: grouped and asymmetric quantisation, dither, and the
// headroom class of each channel.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// Level indices packed into one grouped code, in stream order.
struct MantissaGroupTables {
    uint8_t bap1[27][3];
    uint8_t bap2[125][3];
    uint8_t bap4[121][2];
};

// The current code of each grouped kind and the next value in it; shared by
// all channels of a block, so a code may span two channels.
struct MantissaGroupState {
    const uint8_t* entry;
    int index;
};

extern MantissaGroupTables mantissaGroupTables;
extern MantissaGroupState mantissaGroups[3];  // bap 1, 2, 4

void buildMantissaGroupTables();

// Sets the three group indices past their entries: the first mantissa of
// each kind in the block reads a fresh code.
void resetMantissaGroups();

// The next mantissa of one bin in Q15. Invalid codes raise frameError and
// give 0. bap 0 gives dither when dithflag is set, else 0.
int getMantissa(int bap, int dithflag);

// Raises a headroom class with one coefficient (full precision).
inline void updateHeadroomClass(int16_t& cls, int c) {
    if (c > 16384 || c < -16384)
        cls = 1;
    else if (cls == 0 && (c > 8192 || c < -8192))
        cls = 2;
}

// All mantissas of the block into rows, decoupling included, and the
// headroom classes into blk->headroomClass.
void unpackMantissas(const Ac3Bsi* bsi, Ac3AudioBlock* blk, int16_t rows[6][256]);

}  // namespace ac3
