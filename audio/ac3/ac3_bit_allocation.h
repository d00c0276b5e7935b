// Parametric bit allocation: one bap (0 ... 15) per coded bin, computed
// exactly as the encoder does.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// Parameters chosen from the block's codes (module state).
struct Ac3BitAllocationParams {
    int16_t sdecay, fdecay, sgain, dbknee, floor;
};

// Work arrays, reused for each channel in turn (module state).
struct Ac3BitAllocationWork {
    int16_t psd[256];
    int16_t bndpsd[50];
    int16_t excite[50];
    int16_t mask[50];
};

extern Ac3BitAllocationParams bitAllocationParams;
extern Ac3BitAllocationWork bitAllocationWork;

// Recomputes every bap row of the block, or keeps the previous rows when the
// block resends nothing they depend on.
void computeBitAllocation(int fscod, const Ac3Bsi* bsi, Ac3AudioBlock* blk);

void integratePsd(int start, int end, const int16_t* exponent, int16_t* psd, int16_t* bndpsd);
void computeExcitation(int start, int end, int fgain, int fastleak, int slowleak, const int16_t* bndpsd,
                       int16_t* excite);
int16_t lowComp(int a, int b0, int b1, int bin);
// deltbae 0 (reuse) or 1 (new) applies the segments; 2 and 3 add nothing.
void applyMaskAndDeltas(int start, int end, int fscod, int deltbae, int deltnseg, const uint16_t* deltoffst,
                        const uint16_t* deltba, const uint16_t* deltlen, const int16_t* excite, int16_t* mask);
void computeBap(int start, int end, int snroffset, const int16_t* psd, int16_t* mask, int16_t* bap);

}  // namespace ac3
