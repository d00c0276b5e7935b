// The rounded line average with the byte-average instruction (pavgb) of the
// MMX extensions.
#include <xmmintrin.h>

#include "video/filter/converters/converter_kernels.h"
#include "video/filter/converters/converters_packed_body.h"

namespace vfilter {

namespace {
struct ByteAverage {
    static __m64 apply(__m64 a, __m64 b) { return _mm_avg_pu8(a, b); }
};
}  // namespace

void fillMmxExtConverters(OutputConverterTable& table) {
    packed::fillAllRows<ByteAverage>(table, std::integer_sequence<int, 4, 5, 6, 7>{});
}

}  // namespace vfilter
