// The process-wide state of the decoder (see ac3_state.h).
#include "audio/ac3/ac3_state.h"

namespace ac3 {

Ac3SyncInfo syncInfo;
Ac3Bsi bsi;
Ac3AudioBlock audioBlock;
int frameError;

int16_t coefficients[6][256];
int16_t imdctOut[5][512];
int16_t left[256];
int16_t right[256];

}  // namespace ac3
