// Column pass of the inverse DCT in SSE2: all eight columns in the lanes of
// one 128-bit operand, the same arithmetic as the MMX pass.
#include <emmintrin.h>

#include <cstdint>

#include "video/engine/idct.h"
#include "video/engine/idct_constants.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

// Row j's values: the eight 32-bit sums rounded once to 16 bits.
inline __m128i rowValues(const int32_t* row) {
    const __m128i rounding = _mm_set1_epi32(kIdctRowRounding);
    const __m128i* sums = reinterpret_cast<const __m128i*>(row);
    const __m128i low = _mm_srai_epi32(_mm_add_epi32(sums[0], rounding), kIdctRowShift);
    const __m128i high = _mm_srai_epi32(_mm_add_epi32(sums[1], rounding), kIdctRowShift);
    return _mm_packs_epi32(low, high);
}

inline __m128i mul(__m128i x, IdctMultiplier m) {
    return _mm_mulhi_epi16(_mm_adds_epi16(x, _mm_set1_epi16(m.offset)), _mm_set1_epi16(m.factor));
}

inline __m128i rounded(__m128i out) {
    const __m128i up = _mm_adds_epi16(out, _mm_set1_epi16(kIdctOutputRounding));
    return _mm_srai_epi16(_mm_adds_epi16(up, _mm_srai_epi16(out, 15)), kIdctOutputShift);
}

// The block is left all zero for the next coefficient kernel. Sixteen plain
// stores: a loop here becomes a string store, slow to start for 256 bytes.
inline void clearBlock(int32_t* block) {
    const __m128i zero = _mm_setzero_si128();
    __m128i* rows = reinterpret_cast<__m128i*>(block);
    _mm_store_si128(rows + 0, zero), _mm_store_si128(rows + 1, zero), _mm_store_si128(rows + 2, zero);
    _mm_store_si128(rows + 3, zero), _mm_store_si128(rows + 4, zero), _mm_store_si128(rows + 5, zero);
    _mm_store_si128(rows + 6, zero), _mm_store_si128(rows + 7, zero), _mm_store_si128(rows + 8, zero);
    _mm_store_si128(rows + 9, zero), _mm_store_si128(rows + 10, zero), _mm_store_si128(rows + 11, zero);
    _mm_store_si128(rows + 12, zero), _mm_store_si128(rows + 13, zero), _mm_store_si128(rows + 14, zero);
    _mm_store_si128(rows + 15, zero);
}

// Rounded outputs of rows 0..7, in registers once inlined.
__attribute__((always_inline)) inline void transformBlock(__m128i r[8]) {
    int32_t* block = currentBlock;
    const __m128i x1 = rowValues(block + 1 * 8), x7 = rowValues(block + 7 * 8);
    const __m128i x3 = rowValues(block + 3 * 8), x5 = rowValues(block + 5 * 8);
    const __m128i x2 = rowValues(block + 2 * 8), x6 = rowValues(block + 6 * 8);
    const __m128i x0 = rowValues(block + 0 * 8), x4 = rowValues(block + 4 * 8);
    const __m128i zero = _mm_setzero_si128();
    const __m128i middle = _mm_or_si128(_mm_or_si128(_mm_or_si128(x1, x2), _mm_or_si128(x3, x4)), _mm_or_si128(x5, x6));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(middle, zero)) == 0xFFFF) {
        // Rows 1 to 6 are zero (an intra block with its DC and the mismatch
        // bit in row 7, most often): every multiply of a zero is zero, so the
        // even half is x0 in all outputs and the odd half comes from x7 alone.
        // The same saturating steps as below, those on zeros left out.
        const __m128i p = mul(x7, kIdctTan1);
        const __m128i m = _mm_subs_epi16(zero, x7);
        const __m128i b0 = _mm_adds_epi16(p, mul(p, kIdctSqrt2Less1));
        const __m128i b3 = _mm_adds_epi16(m, mul(m, kIdctSqrt2Less1));
        const __m128i b1 = _mm_adds_epi16(p, m);
        const __m128i b2 = _mm_subs_epi16(p, m);
        r[0] = rounded(_mm_adds_epi16(x0, b0));
        r[7] = rounded(_mm_subs_epi16(x0, b0));
        r[1] = rounded(_mm_adds_epi16(x0, b1));
        r[6] = rounded(_mm_subs_epi16(x0, b1));
        r[2] = rounded(_mm_adds_epi16(x0, b2));
        r[5] = rounded(_mm_subs_epi16(x0, b2));
        r[3] = rounded(_mm_adds_epi16(x0, b3));
        r[4] = rounded(_mm_subs_epi16(x0, b3));
        clearBlock(block);
        return;
    }

    const __m128i p = _mm_adds_epi16(x1, mul(x7, kIdctTan1));
    const __m128i m = _mm_subs_epi16(mul(x1, kIdctTan1), x7);
    const __m128i q = _mm_adds_epi16(_mm_adds_epi16(x3, x5), mul(x5, kIdctTan3Less1));
    const __m128i n = _mm_subs_epi16(_mm_adds_epi16(x3, mul(x3, kIdctTan3Less1)), x5);
    const __m128i pq = _mm_adds_epi16(p, q);
    const __m128i mn = _mm_subs_epi16(m, n);
    const __m128i b0 = _mm_adds_epi16(pq, mul(pq, kIdctSqrt2Less1));
    const __m128i b3 = _mm_adds_epi16(mn, mul(mn, kIdctSqrt2Less1));
    const __m128i pmq = _mm_subs_epi16(p, q);
    const __m128i mpn = _mm_adds_epi16(m, n);
    const __m128i b1 = _mm_adds_epi16(pmq, mpn);
    const __m128i b2 = _mm_subs_epi16(pmq, mpn);

    const __m128i r1 = _mm_adds_epi16(x2, mul(x6, kIdctTan2));
    const __m128i r2 = _mm_subs_epi16(mul(x2, kIdctTan2), x6);
    const __m128i e1 = _mm_adds_epi16(x0, x4);
    const __m128i e2 = _mm_subs_epi16(x0, x4);
    const __m128i a0 = _mm_adds_epi16(e1, r1), a3 = _mm_subs_epi16(e1, r1);
    const __m128i a1 = _mm_adds_epi16(e2, r2), a2 = _mm_subs_epi16(e2, r2);

    r[0] = rounded(_mm_adds_epi16(a0, b0));
    r[7] = rounded(_mm_subs_epi16(a0, b0));
    r[1] = rounded(_mm_adds_epi16(a1, b1));
    r[6] = rounded(_mm_subs_epi16(a1, b1));
    r[2] = rounded(_mm_adds_epi16(a2, b2));
    r[5] = rounded(_mm_subs_epi16(a2, b2));
    r[3] = rounded(_mm_adds_epi16(a3, b3));
    r[4] = rounded(_mm_subs_epi16(a3, b3));
    clearBlock(block);
}

inline void store8(uint8_t* dest, __m128i bytes) { _mm_storel_epi64(reinterpret_cast<__m128i*>(dest), bytes); }

// Rows j and j + 1 of a 16-byte operand to their destination lines.
inline void storeTwo(uint8_t* dest, int pitch, __m128i pair) {
    store8(dest, pair);
    _mm_storeh_pd(reinterpret_cast<double*>(dest + pitch), _mm_castsi128_pd(pair));
}

template <int predictionPitch>
inline void addToPrediction(uint8_t* dest, int pitch) {
    __m128i r[8];
    transformBlock(r);
    const uint8_t* prediction = currentPredictionBlock.data;
    const __m128i zero = _mm_setzero_si128();
    // Two prediction rows per operand: adjacent at a pitch of 8.
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) {
        const uint8_t* row = prediction + j * predictionPitch;
        const __m128i p = predictionPitch == 8
                              ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row))
                              : _mm_castpd_si128(_mm_loadh_pd(
                                    _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))),
                                    reinterpret_cast<const double*>(row + predictionPitch)));
        const __m128i low = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), r[j]);
        const __m128i high = _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), r[j + 1]);
        storeTwo(dest + j * pitch, pitch, _mm_packus_epi16(low, high));
    }
}

}  // namespace

void idctPutSse2(uint8_t* dest, int pitch) {
    __m128i r[8];
    transformBlock(r);
#pragma GCC unroll 4
    for (int j = 0; j < 8; j += 2) {
        storeTwo(dest + j * pitch, pitch, _mm_packus_epi16(r[j], r[j + 1]));
    }
}

void idctAddFrameDctSse2(uint8_t* dest, int pitch) { addToPrediction<8>(dest, pitch); }
void idctAddFieldDctSse2(uint8_t* dest, int pitch) { addToPrediction<16>(dest, pitch); }

}  // namespace mpeg2
