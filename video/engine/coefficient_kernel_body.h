// The loop shared by the SIMD coefficient kernels, included only by the
// files compiled with the matching instruction set. Rows supplies the one
// operation in which the kernel families differ: adding a coefficient's
// products to its row (for the MMX families, PackedRows with the way they
// copy the coefficient into the lanes).
#pragma once

#include <mmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "video/engine/bitstream_ring.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

enum class BlockKind { IntraB14, IntraB15, NonIntra };

// The stream bits from bit position `position` on, left-aligned in one
// register word, of which kAheadBits - position % 8 are valid (at least 57 on
// 64-bit builds, 25 on 32-bit ones). Reads the word from the byte that holds
// the position: the overrun area lies behind the ring, and a block never
// reads that far past its end.
#if defined(__x86_64__)
using AheadWord = uint64_t;
#else
using AheadWord = uint32_t;
#endif
constexpr int kAheadBits = 8 * sizeof(AheadWord);

inline AheadWord streamBits(const uint8_t* bytes, uint32_t position) {
    AheadWord word;
    std::memcpy(&word, bytes + (position >> 3), sizeof word);
    if constexpr (sizeof word == 8) {
        word = __builtin_bswap64(word);
    } else {
        word = __builtin_bswap32(word);
    }
    return word << (position & 7);
}

// The bits ahead of the stream position, kept in a register so that one
// code's length is all that stands between it and the next lookup. `low()`
// once fewer than a code's 24 bits are left; then `load` again from
// `position()`.
#if defined(__x86_64__)
// 56 bits and a marker bit behind them: how far the marker has moved up is
// what has been taken, so no count is kept beside the bits.
struct AheadBits {
    uint64_t word;
    uint32_t loadedAt;
    void load(const uint8_t* bytes, uint32_t position) {
        word = (streamBits(bytes, position) & ~uint64_t(0xFF)) | 0x80;
        loadedAt = position;
    }
    bool low() const { return !(word & ((uint64_t(1) << 40) - 1)); }  // the marker at bit 40 or above
    uint32_t position() const { return loadedAt + uint32_t(__builtin_ctzll(word)) - 7; }
    void skip(int n) { word <<= n; }
};
#else
// A 32-bit word has no room to spare for a marker: the position and the
// refill point, fixed at each load, are kept beside the bits.
struct AheadBits {
    uint32_t word;
    uint32_t at;
    uint32_t refillAt;
    void load(const uint8_t* bytes, uint32_t position) {
        word = streamBits(bytes, position);
        at = position;
        refillAt = position + uint32_t(kAheadBits - 24) - (position & 7);
    }
    bool low() const { return at > refillAt; }
    uint32_t position() const { return at; }
    void skip(int n) {
        word <<= n;
        at += uint32_t(n);
    }
};
#endif

// Adds the row that the dequantised coefficient f at raster position p
// contributes: eight 32-bit products, each a multiply-add of f (in the low
// word of every doubleword of `lanes`) with a table entry and a zero.
template <class Lanes>
struct PackedRows {
    static void add(int32_t* block, int p, int f) {
        const __m64 lanes = Lanes::broadcast(f);
        const __m64* cosines = reinterpret_cast<const __m64*>(rowIdctPairs[p].data());
        __m64* row = reinterpret_cast<__m64*>(block + (p & ~7));
        row[0] = _mm_add_pi32(row[0], _mm_madd_pi16(lanes, cosines[0]));
        row[1] = _mm_add_pi32(row[1], _mm_madd_pi16(lanes, cosines[1]));
        row[2] = _mm_add_pi32(row[2], _mm_madd_pi16(lanes, cosines[2]));
        row[3] = _mm_add_pi32(row[3], _mm_madd_pi16(lanes, cosines[3]));
    }
};

// F'' of one coefficient: the product truncated toward zero and held to
// -2048..2047. sign is all ones for a negative level.
template <bool intra>
inline int dequantised(int magnitude, int sign, int factor) {
    int f = (magnitude * factor) >> (intra ? 4 : 5);
    // Rare: only large levels at coarse quantisation reach the limit. A
    // branch costs less here than the compiler's conditional move.
    if (__builtin_expect(f > 2047, 0)) {
        __asm__ volatile("" : "+r"(f));
        f = 2047 - sign;
    }
    return (f ^ sign) - sign;
}

// The code at the front of `ahead`, its sign bit and what they mean: the
// entry of `table9` or, for codes with six or more leading zeros, `longCode`
// filled from the long tables; with twelve or more leading zeros (not a code)
// step kStepInvalid and nothing consumed. A pointer, so that the fields are
// read from the entry as they are needed.
template <BlockKind kind>
[[gnu::always_inline]] inline const SignedCode* lookUpCode(const SignedCode* table9, AheadWord ahead,
                                                           SignedCode& longCode) {
    // The first six bits (seven for the 11-bit tables) are not all zero.
    constexpr int bits = kind == BlockKind::NonIntra ? 11 : 9;
    const uint32_t top = uint32_t(ahead >> (kAheadBits - bits));
    if (__builtin_expect(top >= (bits == 11 ? 16u : 8u), 1)) return &table9[top];
    const uint32_t w = uint32_t(ahead >> (kAheadBits - 32));
    const int zeros = __builtin_clz(w | 1);
    if (zeros > 11) {  // not a code
        longCode = {kStepInvalid, 0, 0, 0};
        return &longCode;
    }
    const CoefficientCode code = dctLongRows[kind == BlockKind::IntraB15][zeros - 6][((w << zeros) >> 27) - 16];
    const int magnitude = kind != BlockKind::NonIntra ? code.level : 2 * code.level + 1;
    longCode = {uint8_t(code.run + 1), uint8_t(magnitude), uint8_t(code.length + 1),
                int8_t(int32_t(w << code.length) >> 31)};
    return &longCode;
}

template <class Rows, BlockKind kind>
inline int decodeCoefficientBlock(const uint8_t* scan, int dc) {
    constexpr bool intra = kind != BlockKind::NonIntra;
    const SignedCode* table9 = kind == BlockKind::IntraB15   ? dctB15IntraSigned.data()
                               : kind == BlockKind::IntraB14 ? dctB14IntraSigned.data()
                                                             : dctB14NonIntraSigned.data();
    const uint16_t* quant = intra ? intraQuantRow : nonIntraQuantRow;
    const uint8_t* bytes = bitstreamRing.ring;
    const uint32_t start = bitstreamRing.readPosition;
    int32_t* block = currentBlock;
    int result = 0;
    ptrdiff_t i = 0;  // the scan index of the next coefficient
    int parity = 0;   // of the sum of the coefficients, for mismatch control
    int last = 0;     // the latest coefficient: F''[7][7] when i reaches 64

    if (intra) {
        const int f = dc < -2048 ? -2048 : dc > 2047 ? 2047 : dc;
        Rows::add(block, 0, f);
        parity = f;
        i = 1;
    }

    AheadBits ahead;
    ahead.load(bytes, start);
    // A non-intra block's first code has a table of its own ("1s" is run 0,
    // level 1 there), so the loop starts with the lookup already made.
    SignedCode longCode;
    const SignedCode* code = lookUpCode<kind>(intra ? table9 : dctB14FirstNonIntraSigned.data(), ahead.word, longCode);
    for (;;) {
        // The entry's fields are read here, once, rather than in each way
        // that leads here (which costs a widening of each after the join).
        __asm__("" : "+r"(code));
        ahead.skip(code->consumed);
        int magnitude = code->magnitude;  // |level|, or for non-intra blocks 2 |level| + 1
        int sign = code->sign;            // all ones for a negative level
        const ptrdiff_t step = code->step;
        // The markers' steps take i past 64 too, so one test finds them.
        i += step;
        if (__builtin_expect(i > 64, 0)) {
            if (step == kStepEndOfBlock) {
                // Mismatch control: an even sum toggles the lowest bit of F''[7][7].
                if (!(parity & 1)) {
                    const int f77 = i == 64 + kStepEndOfBlock ? last : 0;
                    Rows::add(block, 63, (f77 ^ 1) - f77);
                }
                result = 1;
                break;
            }
            // Not a code (left unconsumed), or a run past coefficient 63.
            if (step != kStepEscape) break;
            // Escape: six bits of run and twelve of level after its code.
            const uint32_t w = uint32_t(ahead.word >> (kAheadBits - 32));
            ahead.skip(18);
            int level = int((w >> 14) & 4095);
            if (level >= 2048) level -= 4096;
            sign = level >> 31;
            const int absolute = (level ^ sign) - sign;
            // An escaped level 0 stays 0.
            magnitude = intra ? absolute : 2 * absolute + (absolute != 0);
            i += ptrdiff_t(w >> 26) + 1 - kStepEscape;
            if (i > 64) break;
        }

        const int p = scan[i - 1];
        const int f = dequantised<intra>(magnitude, sign, quant[p]);
        parity ^= f;
        last = f;
        Rows::add(block, p, f);

        if (ahead.low()) ahead.load(bytes, ahead.position());
        code = lookUpCode<kind>(table9, ahead.word, longCode);
    }

    const uint32_t position = ahead.position();
    bitstreamRing.readPosition = position;
    bitstreamRing.bitsAvailable -= position - start;
    return result;
}

}  // namespace
}  // namespace mpeg2
