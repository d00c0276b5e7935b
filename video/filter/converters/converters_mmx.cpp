// The converters with plain MMX: every entry, the rounded line average built
// from logic operations for processors without the byte-average instruction.
#include "video/filter/converters/converter_kernels.h"
#include "video/filter/converters/converters_packed_body.h"

namespace vfilter {

void fillMmxConverters(OutputConverterTable& table) {
    packed::fillAllRows<packed::HalvesAverage>(table, std::integer_sequence<int, 0, 1, 2, 3, 8, 9, 10, 11>{});
    packed::fillAllRows<packed::RoundedAverageMmx>(table, std::integer_sequence<int, 4, 5, 6, 7>{});
}

}  // namespace vfilter
