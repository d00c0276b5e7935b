// Constant tables of the parametric bit allocation, as A/52 lists them.
#pragma once

#include <cstdint>

namespace ac3 {

extern const int16_t kSlowDecay[4];             // slowdec by sdcycod
extern const int16_t kFastDecay[4];             // fastdec by fdcycod
extern const int16_t kSlowGain[4];              // slowgain by sgaincod
extern const int16_t kDbPerBit[4];              // dbpbtab by dbpbcod
extern const int16_t kFloor[8];                 // floortab by floorcod
extern const int16_t kFastGain[8];              // fastgain by fgaincod
extern const int16_t kBandStart[50];            // bndtab
extern const int16_t kBandSize[50];             // bndsz
extern const int16_t kMaskTab[256];             // band of each bin
extern const int16_t kLogAdd[256];              // latab
extern const int16_t kHearingThreshold[3][50];  // hth by fscod and band
extern const int16_t kBapTab[64];               // baptab

}  // namespace ac3
