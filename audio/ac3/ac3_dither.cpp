#include "audio/ac3/ac3_dither.h"

namespace ac3 {

uint32_t ditherState;

}  // namespace ac3
