// The loop shared by the SIMD coefficient kernels, included only by the
// files compiled with the matching instruction set. Lanes supplies the one
// operation in which the kernel families differ: copying a 16-bit value into
// the four lanes of a packed operand.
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

// Adds the row that coefficient value v at raster position p contributes.
template <class Lanes, bool halve>
inline void accumulateRow(int16_t* block, int p, int16_t v) {
    const __m64 lanes = Lanes::broadcast(v);
    const __m64* cosines = reinterpret_cast<const __m64*>(rowIdctTable[p]);
    __m64* row = reinterpret_cast<__m64*>(block + (p & ~7));
    __m64 low = _mm_mulhi_pi16(lanes, cosines[0]);
    __m64 high = _mm_mulhi_pi16(lanes, cosines[1]);
    if (halve) {
        // Halving rounds, (d + 1) >> 1: a plain shift after the truncating
        // multiply leaves every coded block of a predicted picture about a
        // tenth of a level too dark, and that drifts through the P pictures.
        const __m64 one = _mm_set1_pi16(1);
        low = _mm_srai_pi16(_mm_add_pi16(low, one), 1);
        high = _mm_srai_pi16(_mm_add_pi16(high, one), 1);
    }
    row[0] = _mm_adds_pi16(row[0], low);
    row[1] = _mm_adds_pi16(row[1], high);
}

template <class Lanes, BlockKind kind>
inline int decodeCoefficientBlock(const uint8_t* scan, int dc) {
    constexpr bool intra = kind != BlockKind::NonIntra;
    const CoefficientCode* next8 = kind == BlockKind::IntraB15 ? dctB15Next.data() : dctB14Next.data();
    const CoefficientCode* long10 =
        kind == BlockKind::IntraB15 ? dctB15Long10.data() : dctB14Long10.data();
    const CoefficientCode* table8 = kind == BlockKind::NonIntra ? dctB14First.data() : next8;
    const uint16_t* quant = intra ? intraQuantRow : nonIntraQuantRow;
    const uint8_t* bytes = bitstreamRing.ring;
    const uint32_t start = bitstreamRing.readPosition;
    uint32_t position = start;
    int16_t* block = currentBlock;
    int result = 0;
    int i = 0;

    if (intra) {
        // Row 0 = (v * 16384) >> 16 in every lane: the DC's flat row.
        const __m64 lanes = Lanes::broadcast(int16_t(dc * 8));
        const __m64* cosines = reinterpret_cast<const __m64*>(rowIdctTable[0]);
        __m64* row = reinterpret_cast<__m64*>(block);
        row[0] = _mm_mulhi_pi16(lanes, cosines[0]);
        row[1] = _mm_mulhi_pi16(lanes, cosines[1]);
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
        int value;  // the level, or for non-intra blocks 2 level + sign(level)
        if (code.run == kRunEndOfBlock) {
            result = 1;
            break;
        }
        if (code.run == kRunEscape) {
            run = int((w >> 20) & 63);
            int level = int((w >> 8) & 4095);
            if (level >= 2048) level -= 4096;
            // An escaped level 0 stays 0.
            value = intra ? level : 2 * level + (level > 0) - (level < 0);
            position += 18;
        } else {
            // A table level is at least 1; the sign bit (all ones when set)
            // negates the magnitude without a branch.
            run = code.run;
            const int magnitude = intra ? code.level : 2 * code.level + 1;
            const int sign = int32_t(w << code.length) >> 31;
            value = (magnitude ^ sign) - sign;
            position += 1;
        }

        i += run;
        if (i >= 64) break;

        const int p = scan[i++];
        const int16_t v = int16_t((value * int(quant[p])) >> 1);
        accumulateRow<Lanes, !intra>(block, p, v);
    }

    bitstreamRing.readPosition = position;
    bitstreamRing.bitsAvailable -= position - start;
    return result;
}

}  // namespace
}  // namespace mpeg2
