// Stand-ins for the transform and fold-down until they land, so the core
// links; removed together with the real definitions.
#include "audio/ac3/ac3_state.h"

namespace ac3 {

void initFixedTwiddles() {}
void runImdct(const Ac3Bsi*, const Ac3AudioBlock*, const int16_t[6][256], int16_t[5][512]) {}
void foldDownToStereo(const Ac3AudioBlock*, const Ac3Bsi*, const int16_t[5][512], int16_t*, int16_t*) {}
void interleaveStereo(uint8_t*, const int16_t*, const int16_t*) {}

}  // namespace ac3
