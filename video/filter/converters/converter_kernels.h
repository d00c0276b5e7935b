// Internal to the table builder.
#pragma once

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// Entries 4 to 7 of every row with a rounded average of MMX logic
// operations: the same results as the byte-average routines, for tables of
// processors that lack that instruction (the choice never picks these
// entries there, but every entry of every table stays callable).
void fillRoundedBlendWithoutByteAverage(OutputConverterTable& table);

// Every row, all twelve entries, with the SSE2 converters (16 pixels per
// step), for tables of processors that have SSE2.
void fillRowsSse2(OutputConverterTable& table);

}  // namespace vfilter
