// Entry points of the packed kernel files, used by the table builder only.
#pragma once

#include "video/filter/converters/converter_state.h"

namespace vfilter {

// All 60 entries with plain MMX (the rounded average built from logic ops).
void fillMmxConverters(OutputConverterTable& table);
// Entries 4 to 7 of every row with the byte-average instruction of the MMX
// extensions; only for processors that have it.
void fillMmxExtConverters(OutputConverterTable& table);

}  // namespace vfilter
