// The loop shared by the SIMD coefficient kernels, included only by the
// files compiled with the matching instruction set. Rows supplies the one
// operation in which the kernel families differ: adding a coefficient's
// products to its row (for the MMX families, PackedRows with the way they
// copy the coefficient into the lanes).
#pragma once

#include <mmintrin.h>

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

template <class Rows, BlockKind kind>
inline int decodeCoefficientBlock(const uint8_t* scan, int dc) {
    constexpr bool intra = kind != BlockKind::NonIntra;
    const CoefficientCode* next8 = kind == BlockKind::IntraB15 ? dctB15Next.data() : dctB14Next.data();
    const CoefficientCode* long10 = kind == BlockKind::IntraB15 ? dctB15Long10.data() : dctB14Long10.data();
    const CoefficientCode* table8 = kind == BlockKind::NonIntra ? dctB14First.data() : next8;
    const uint16_t* quant = intra ? intraQuantRow : nonIntraQuantRow;
    const uint8_t* bytes = bitstreamRing.ring;
    const uint32_t start = bitstreamRing.readPosition;
    uint32_t position = start;
    int32_t* block = currentBlock;
    int result = 0;
    int i = 0;
    int parity = 0;  // of the sum of the coefficients, for mismatch control
    int last = 0;    // the latest coefficient: F''[7][7] when i reaches 64

    if (intra) {
        const int f = dc < -2048 ? -2048 : dc > 2047 ? 2047 : dc;
        Rows::add(block, 0, f);
        parity = f;
        i = 1;
    }

    // The bits ahead, kept in a register so that one code's length is all
    // that stands between it and the next lookup; refilled from the ring
    // once fewer than a code's 24 bits are left. The read position is
    // where they were loaded plus what has been taken from them since.
    AheadWord ahead = streamBits(bytes, position);
    int loadedValid = kAheadBits - int(position & 7);
    int aheadValid = loadedValid;
    for (;;) {
        if (aheadValid < 24) {
            position += uint32_t(loadedValid - aheadValid);
            ahead = streamBits(bytes, position);
            loadedValid = aheadValid = kAheadBits - int(position & 7);
        }
        const uint32_t w = uint32_t(ahead >> (kAheadBits - 32));
        const uint32_t top8 = uint32_t(ahead >> (kAheadBits - 8));
        CoefficientCode code;
        if (top8 >= 4) {  // the first six bits are not all zero
            code = table8[top8];
        } else if (w >= (1u << 25)) {
            code = long10[(w >> 22) - 8];
        } else if (w >= (1u << 24)) {
            code = dctLong12[(w >> 20) - 16];
        } else if (w >= (1u << 23)) {
            code = dctLong13[(w >> 19) - 16];
        } else if (w >= (1u << 22)) {
            code = dctLong14[(w >> 18) - 16];
        } else if (w >= (1u << 21)) {
            code = dctLong15[(w >> 17) - 16];
        } else if (w >= (1u << 20)) {
            code = dctLong16[(w >> 16) - 16];
        } else {
            break;  // twelve or more leading zeros: not a code
        }
        table8 = next8;
        // One shift for the code and, below, its sign bit or escape fields.
        int consumed = code.length;

        int run = code.run;
        int magnitude;  // |level|, or for non-intra blocks 2 |level| + 1
        int sign;       // all ones for a negative level
        if (__builtin_expect(run < kRunEndOfBlock, 1)) {
            magnitude = intra ? code.level : 2 * code.level + 1;
            sign = int32_t(w << code.length) >> 31;
            consumed += 1;
        } else if (run == kRunEndOfBlock) {
            // Mismatch control: an even sum toggles the lowest bit of F''[7][7].
            if (!(parity & 1)) {
                const int f77 = i == 64 ? last : 0;
                Rows::add(block, 63, (f77 ^ 1) - f77);
            }
            aheadValid -= consumed;
            result = 1;
            break;
        } else {  // escape
            run = int((w >> 20) & 63);
            int level = int((w >> 8) & 4095);
            if (level >= 2048) level -= 4096;
            sign = level >> 31;
            const int absolute = (level ^ sign) - sign;
            // An escaped level 0 stays 0.
            magnitude = intra ? absolute : 2 * absolute + (absolute != 0);
            consumed += 18;
        }
        ahead <<= consumed;
        aheadValid -= consumed;

        i += run;
        if (i >= 64) break;

        // F'': the product truncated toward zero and held to -2048..2047.
        const int p = scan[i++];
        int f = (magnitude * int(quant[p])) >> (intra ? 4 : 5);
        const int limit = 2047 - sign;
        if (f > limit) f = limit;
        f = (f ^ sign) - sign;
        parity ^= f;
        last = f;
        Rows::add(block, p, f);
    }

    position += uint32_t(loadedValid - aheadValid);
    bitstreamRing.readPosition = position;
    bitstreamRing.bitsAvailable -= position - start;
    return result;
}

}  // namespace
}  // namespace mpeg2
