// The engine's input: a fixed ring of stream bytes with an overrun area behind
// it, and the big-endian bit reader every layer consumes it through.
#pragma once

#include <cstdint>

#include "video/engine/engine_state.h"

namespace mpeg2 {

constexpr uint32_t kRingBytes = 524288;
constexpr uint32_t kOverrunBytes = 65536;
constexpr uint32_t kRingBits = kRingBytes * 8;  // 4,194,304
// A few bytes beyond the overrun area so an unaligned load at its very end
// stays inside the object.
constexpr uint32_t kRingPadBytes = 8;

struct BitstreamRing {
    // The ring proper (kRingBytes) directly followed by the overrun area
    // (kOverrunBytes), in one block: a read that starts near the ring end, or a
    // read position that has run past it between checkpoints, sees the mirror
    // of the ring start there.
    alignas(64) uint8_t ring[kRingBytes + kOverrunBytes + kRingPadBytes];
    uint32_t readPosition;   // bits from the ring start
    uint32_t bitsAvailable;  // appended, not yet consumed; wraps on under-run

    uint8_t* overrunArea() { return ring + kRingBytes; }
};
extern BitstreamRing bitstreamRing;

// Empties ring and time map (the bytes stay).
void resetBitstream();

// The next n bits (1 <= n <= 32 - readPosition % 8), not consumed.
inline uint32_t peekBits(int n) {
    const uint8_t* p = bitstreamRing.ring + (bitstreamRing.readPosition >> 3);
    uint32_t word = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    word <<= (bitstreamRing.readPosition & 7);
    return word >> (32 - n);
}

// The next 32 bits at any bit alignment, not consumed.
inline uint32_t peekWord32() {
    const uint8_t* p = bitstreamRing.ring + (bitstreamRing.readPosition >> 3);
    uint64_t word =
        (uint64_t(p[0]) << 32) | (uint64_t(p[1]) << 24) | (uint64_t(p[2]) << 16) | (uint64_t(p[3]) << 8) | p[4];
    return uint32_t(word >> (8 - (bitstreamRing.readPosition & 7)));
}

inline void skipBits(uint32_t n) {
    bitstreamRing.readPosition += n;
    bitstreamRing.bitsAvailable -= n;
}

inline uint32_t readBits(int n) {
    uint32_t value = peekBits(n);
    skipBits(uint32_t(n));
    return value;
}

// Ring checkpoint after a unit of syntax. An under-run (bitsAvailable wrapped)
// or an over-full ring sets error 150 and empties ring and time map; otherwise
// the read position is wrapped back into the ring. Returns false on error.
inline bool ringCheckpoint() {
    if (bitstreamRing.bitsAvailable >= kRingBits) {
        DecoderErrorCode = kErrorRingUnderrun;
        resetBitstream();
        return false;
    }
    if (bitstreamRing.readPosition >= kRingBits) bitstreamRing.readPosition -= kRingBits;
    return true;
}

// Byte-aligns, then advances to the next 00 00 01 prefix (not consumed). Runs
// out of data: error 150 and an empty ring.
void nextStartCode();

// ---- Filter-facing ring operations -----------------------------------------

// Copies a payload behind the unread bits; returns the ring byte position of
// its first byte (for pushPts). Payloads longer than the overrun area are
// stored in pieces; the returned position is that of the first piece.
uint32_t appendBitstream(const uint8_t* data, uint32_t length);
// 1 when a full VBV buffer is queued (see vbvThresholdBits) or when
// hasWholePicture; empties an over-full ring and returns 0.
int hasDecodableData();
// 1 when all the data of the next picture (with the headers before it) is
// queued: the start code after it (picture, sequence header, GOP or
// sequence end) is in the ring. A first field counts only with its second
// field, which is decoded with it. Empties an over-full ring and returns 0.
int hasWholePicture();
// 1 when at most 16,384 bits remain (or, after end of stream, when no further
// picture can be queued); empties an over-full ring and returns 1.
int isDrained();
// Copies whole bytes from the read position up to the next start-code prefix
// into destination, at most capacity bytes; the rest of a longer block is
// skipped. Returns the number of bytes written.
int copyUserData(uint8_t* destination, uint32_t capacity);

// The fill threshold hasDecodableData uses, in bits: vbvBufferSize * 16,384
// clamped so that it is neither zero nor beyond what the ring can hold.
uint32_t vbvThresholdBits();

}  // namespace mpeg2
