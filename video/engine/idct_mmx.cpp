// Column pass of the inverse DCT in MMX, four columns per packed operand:
// columns 4..7, then columns 0..3, after which each row of the two halves is
// packed into the destination.
#include <mmintrin.h>

#include <cstdint>

#include "video/engine/idct.h"
#include "video/engine/idct_constants.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

inline __m64 load(const int32_t* p) { return *reinterpret_cast<const __m64*>(p); }

// Row values of four columns: the 32-bit sums rounded once to 16 bits.
inline __m64 rowValues(const int32_t* sums) {
    const __m64 rounding = _mm_set1_pi32(kIdctRowRounding);
    const __m64 low = _mm_srai_pi32(_mm_add_pi32(load(sums), rounding), kIdctRowShift);
    const __m64 high = _mm_srai_pi32(_mm_add_pi32(load(sums + 2), rounding), kIdctRowShift);
    return _mm_packs_pi32(low, high);
}

inline __m64 mul(__m64 x, IdctMultiplier m) {
    return _mm_mulhi_pi16(_mm_adds_pi16(x, _mm_set1_pi16(m.offset)), _mm_set1_pi16(m.factor));
}

inline __m64 rounded(__m64 out) {
    const __m64 up = _mm_adds_pi16(out, _mm_set1_pi16(kIdctOutputRounding));
    return _mm_srai_pi16(_mm_adds_pi16(up, _mm_srai_pi16(out, 15)), kIdctOutputShift);
}

// Rounded outputs of rows 0..7 for the four columns starting at `column`.
inline void columnPass(const int32_t* column, __m64 r[8]) {
    const __m64 x1 = rowValues(column + 1 * 8), x7 = rowValues(column + 7 * 8);
    const __m64 x3 = rowValues(column + 3 * 8), x5 = rowValues(column + 5 * 8);

    const __m64 p = _mm_adds_pi16(x1, mul(x7, kIdctTan1));
    const __m64 m = _mm_subs_pi16(mul(x1, kIdctTan1), x7);
    const __m64 q = _mm_adds_pi16(_mm_adds_pi16(x3, x5), mul(x5, kIdctTan3Less1));
    const __m64 n = _mm_subs_pi16(_mm_adds_pi16(x3, mul(x3, kIdctTan3Less1)), x5);
    const __m64 pq = _mm_adds_pi16(p, q);
    const __m64 mn = _mm_subs_pi16(m, n);
    const __m64 b0 = _mm_adds_pi16(pq, mul(pq, kIdctSqrt2Less1));
    const __m64 b3 = _mm_adds_pi16(mn, mul(mn, kIdctSqrt2Less1));
    const __m64 pmq = _mm_subs_pi16(p, q);
    const __m64 mpn = _mm_adds_pi16(m, n);
    const __m64 b1 = _mm_adds_pi16(pmq, mpn);
    const __m64 b2 = _mm_subs_pi16(pmq, mpn);

    const __m64 x0 = rowValues(column + 0 * 8), x4 = rowValues(column + 4 * 8);
    const __m64 x2 = rowValues(column + 2 * 8), x6 = rowValues(column + 6 * 8);
    const __m64 r1 = _mm_adds_pi16(x2, mul(x6, kIdctTan2));
    const __m64 r2 = _mm_subs_pi16(mul(x2, kIdctTan2), x6);
    const __m64 e1 = _mm_adds_pi16(x0, x4);
    const __m64 e2 = _mm_subs_pi16(x0, x4);
    const __m64 a0 = _mm_adds_pi16(e1, r1), a3 = _mm_subs_pi16(e1, r1);
    const __m64 a1 = _mm_adds_pi16(e2, r2), a2 = _mm_subs_pi16(e2, r2);

    r[0] = rounded(_mm_adds_pi16(a0, b0));
    r[7] = rounded(_mm_subs_pi16(a0, b0));
    r[1] = rounded(_mm_adds_pi16(a1, b1));
    r[6] = rounded(_mm_subs_pi16(a1, b1));
    r[2] = rounded(_mm_adds_pi16(a2, b2));
    r[5] = rounded(_mm_subs_pi16(a2, b2));
    r[3] = rounded(_mm_adds_pi16(a3, b3));
    r[4] = rounded(_mm_subs_pi16(a3, b3));
}

// Both halves of the pass, rows j of columns 0..3 in l[j] and 4..7 in r[j].
// The block is left all zero: that is the clearing the next coefficient
// kernel needs, done while the rows are in hand.
inline void transformBlock(__m64 l[8], __m64 r[8]) {
    int32_t* block = currentBlock;
    columnPass(block + 4, r);
    columnPass(block, l);
    const __m64 zero = _mm_setzero_si64();
    __m64* rows = reinterpret_cast<__m64*>(block);
    for (int j = 0; j < 32; ++j) rows[j] = zero;
}

template <int predictionPitch>
inline void addToPrediction(uint8_t* dest, int pitch) {
    __m64 l[8];
    __m64 r[8];
    transformBlock(l, r);
    const uint8_t* prediction = currentPredictionBlock.data;
    const __m64 zero = _mm_setzero_si64();
    for (int j = 0; j < 8; ++j) {
        const __m64 p = *reinterpret_cast<const __m64*>(prediction + j * predictionPitch);
        const __m64 low = _mm_adds_pi16(_mm_unpacklo_pi8(p, zero), l[j]);
        const __m64 high = _mm_adds_pi16(_mm_unpackhi_pi8(p, zero), r[j]);
        *reinterpret_cast<__m64*>(dest + j * pitch) = _mm_packs_pu16(low, high);
    }
}

}  // namespace

void idctPut(uint8_t* dest, int pitch) {
    __m64 l[8];
    __m64 r[8];
    transformBlock(l, r);
    for (int j = 0; j < 8; ++j) *reinterpret_cast<__m64*>(dest + j * pitch) = _mm_packs_pu16(l[j], r[j]);
}

void idctAddFrameDct(uint8_t* dest, int pitch) { addToPrediction<8>(dest, pitch); }
void idctAddFieldDct(uint8_t* dest, int pitch) { addToPrediction<16>(dest, pitch); }

}  // namespace mpeg2
