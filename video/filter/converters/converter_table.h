// The converter table for a processor class.
#pragma once

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// cpuLevel: 0 MMX, 1 3DNow!, 2 SSE or MMX extensions, 3 SSE2. Every entry of
// every level gives the reference result; levels 2 and 3 use the
// byte-average instruction for entries 4 to 7, and level 3 the SSE2
// converters for the RGB rows.
const OutputConverterTable& outputConverterTable(int cpuLevel);

}  // namespace vfilter
