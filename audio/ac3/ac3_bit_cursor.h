// A private copy of the frame's bit reader for the mantissa loops: its state
// lives in registers for the length of a loop, where the shared reader's
// fields are loaded and stored around every read (any int store may alias
// them). It hands out exactly the bits the shared reader would, with the
// same zeros from the frame's end on, and puts the shared reader where that
// many reads of its own would have left it.
#pragma once

#include <cstdint>
#include <cstring>

#include "audio/ac3/ac3_bit_reader.h"

namespace ac3 {

class BitCursor {
public:
    // Takes over at the shared reader's position.
    BitCursor() {
        const Ac3BitReader& r = bitReader;
        // The unconsumed bits of the cache start this far into its four bytes
        // (all four count as consumed right after setBitReader).
        const uint32_t used = 32 - r.bitsLeft;
        p_ = r.next - (r.bitsLeft + 7) / 8;
        limit_ = r.limit;
        start_ = p_;
        startNext_ = r.next;
        startBitsLeft_ = r.bitsLeft;
        refill();
        const int skip = static_cast<int>(used % 8);
        acc_ <<= skip;
        count_ -= skip;
        skipped_ = skip;
    }

    // The next n bits, 1 <= n <= 16.
    [[gnu::always_inline]] uint32_t get(int n) {
        if (count_ < n) refill();
        const uint32_t v = static_cast<uint32_t>(acc_ >> (64 - n));
        acc_ <<= n;
        count_ -= n;
        return v;
    }

    // Hands the position back to the shared reader.
    void commit() {
        const uint64_t consumed = (static_cast<uint64_t>(p_ - start_) + padding_) * 8 - count_ - skipped_;
        Ac3BitReader& r = bitReader;
        if (consumed == 0) return;
        if (consumed < startBitsLeft_) {
            r.bitsLeft = startBitsLeft_ - static_cast<uint32_t>(consumed);
            return;
        }
        const uint64_t past = consumed - startBitsLeft_;
        r.next = startNext_ + 4 * (past / 32);
        refillBitReader();
        r.bitsLeft = 32 - static_cast<uint32_t>(past % 32);
    }

private:
    void refill() {
        if (limit_ - p_ >= 8) {
            uint64_t v;
            std::memcpy(&v, p_, 8);
            acc_ |= __builtin_bswap64(v) >> count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        // Near the frame's end: byte by byte, zeros from the end on (counted,
        // not read).
        while (count_ <= 56) {
            if (p_ < limit_)
                acc_ |= static_cast<uint64_t>(*p_++) << (56 - count_);
            else
                ++padding_;
            count_ += 8;
        }
    }

    const uint8_t* p_;  // next byte to load
    const uint8_t* limit_;
    const uint8_t* start_;
    const uint8_t* startNext_;
    uint32_t startBitsLeft_;
    uint64_t acc_ = 0;  // unread bits, first one highest
    int count_ = 0;     // unread bits in acc_
    int skipped_ = 0;
    uint32_t padding_ = 0;  // zero bytes taken past the frame's end
};

}  // namespace ac3
