// Bit-stream information: read in stream order, fields the frame does not
// carry keep their earlier values.
#pragma once

#include "audio/ac3/ac3_state.h"

namespace ac3 {

void parseBsi(Ac3Bsi* b);

}  // namespace ac3
