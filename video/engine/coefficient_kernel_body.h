// The loop shared by the SIMD coefficient kernels, included only by the
// files compiled with the matching instruction set. Rows supplies the one
// operation in which the kernel families differ: adding a coefficient's
// products to its row (for the MMX families, PackedRows with the way they
// copy the coefficient into the lanes).
#pragma once

#include <mmintrin.h>

#include <cstdint>

#include "video/engine/bitstream_ring.h"
#include "video/engine/coefficient_tables.h"
#include "video/engine/engine_state.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

enum class BlockKind { IntraB14, IntraB15, NonIntra };

// The next 32 stream bits at bit position `position` (at least 25 of them
// valid: the low bits may be zeros shifted in).
inline uint32_t streamWord(const uint8_t* bytes, uint32_t position) {
    const uint8_t* p = bytes + (position >> 3);
    uint32_t word = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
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

    for (;;) {
        const uint32_t w = streamWord(bytes, position);
        CoefficientCode code;
        if (w >= (1u << 26)) {
            code = table8[w >> 24];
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
        position += code.length;

        int run;
        int magnitude;  // |level|, or for non-intra blocks 2 |level| + 1
        int sign;       // all ones for a negative level
        if (code.run == kRunEndOfBlock) {
            // Mismatch control: an even sum toggles the lowest bit of F''[7][7].
            if (!(parity & 1)) {
                const int f77 = i == 64 ? last : 0;
                Rows::add(block, 63, (f77 ^ 1) - f77);
            }
            result = 1;
            break;
        }
        if (code.run == kRunEscape) {
            run = int((w >> 20) & 63);
            int level = int((w >> 8) & 4095);
            if (level >= 2048) level -= 4096;
            sign = level >> 31;
            const int absolute = (level ^ sign) - sign;
            // An escaped level 0 stays 0.
            magnitude = intra ? absolute : 2 * absolute + (absolute != 0);
            position += 18;
        } else {
            run = code.run;
            magnitude = intra ? code.level : 2 * code.level + 1;
            sign = int32_t(w << code.length) >> 31;
            position += 1;
        }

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

    bitstreamRing.readPosition = position;
    bitstreamRing.bitsAvailable -= position - start;
    return result;
}

}  // namespace
}  // namespace mpeg2
