#include "video/filter/converters/converter_table.h"

#include "video/filter/converters/converter_kernels.h"

namespace vfilter {

namespace {

OutputConverterTable makeTable(bool byteAverage) {
    OutputConverterTable t{};
    fillMmxConverters(t);
    if (byteAverage) {
        fillMmxExtConverters(t);
    }
    return t;
}

}  // namespace

const OutputConverterTable& outputConverterTable(int cpuLevel) {
    static const OutputConverterTable plain = makeTable(false);
    static const OutputConverterTable extended = makeTable(true);
    return cpuLevel >= 2 ? extended : plain;
}

}  // namespace vfilter
