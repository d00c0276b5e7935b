/*
 * Keeps the single shared reader state and loads the cache four bytes at a time big-endian, with
 * bytes at or past limit loaded as zero.
 */
#include "audio/ac3/ac3_bit_reader.h"

namespace ac3 {

Ac3BitReader bitReader;

void setBitReader(const uint8_t* p, const uint8_t* limit) {
    bitReader.cache = 0;
    bitReader.bitsLeft = 0;
    bitReader.next = p;
    bitReader.limit = limit;
}

void refillBitReader() {
    Ac3BitReader& r = bitReader;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* b = r.next + i;
        v = (v << 8) | (b < r.limit ? *b : 0u);
    }
    r.cache = v;
    r.next += 4;
}

}  // namespace ac3
