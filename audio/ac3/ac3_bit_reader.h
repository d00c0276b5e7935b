// Big-endian bit reader over one AC-3 frame, most significant bit first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ac3 {

struct Ac3BitReader {
    uint32_t cache;        // last four bytes loaded, first byte highest
    uint32_t bitsLeft;     // unconsumed low-order bits of cache (0 ... 32)
    const uint8_t* next;   // byte after the last one loaded
    const uint8_t* limit;  // end of the frame: nothing at or past it is loaded
};

extern Ac3BitReader bitReader;

// Starts reading at p; bytes from limit on read as zero, so a damaged frame
// can never make the parse touch memory beyond it.
void setBitReader(const uint8_t* p, const uint8_t* limit);
void refillBitReader();

// The next n bits (1 <= n <= 16). A read of exactly bitsLeft bits also
// loads the next four bytes, so the reader never looks more than four bytes
// ahead of the last bit consumed.
inline uint32_t getBits(int n) {
    Ac3BitReader& r = bitReader;
    if (static_cast<uint32_t>(n) < r.bitsLeft) {
        r.bitsLeft -= n;
        return (r.cache >> r.bitsLeft) & ((1u << n) - 1);
    }
    uint32_t rest = n - r.bitsLeft;
    uint32_t high = r.bitsLeft ? (r.cache & ((1u << r.bitsLeft) - 1)) : 0;
    refillBitReader();
    r.bitsLeft = 32 - rest;
    uint32_t low = rest ? (r.cache >> r.bitsLeft) : 0;
    return (high << rest) | low;
}

// Bits of the frame not yet consumed (negative once the parse ran past it).
inline int64_t bitsRemaining() {
    const Ac3BitReader& r = bitReader;
    return static_cast<int64_t>(r.limit - r.next) * 8 + r.bitsLeft;
}

}  // namespace ac3
