// Column pass of the inverse DCT in MMX, four columns per packed operand:
// columns 4..7, then columns 0..3, after which each row of the two halves is
// packed into the destination.
#include <mmintrin.h>

#include <cstdint>

#include "video/engine/idct.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

inline __m64 load(const int16_t* p) { return *reinterpret_cast<const __m64*>(p); }

// Rounded outputs of rows 0..7 for the four columns starting at `column`.
inline void columnPass(const int16_t* column, __m64 r[8]) {
    const __m64 x0 = load(column + 0 * 8), x1 = load(column + 1 * 8);
    const __m64 x2 = load(column + 2 * 8), x3 = load(column + 3 * 8);
    const __m64 x4 = load(column + 4 * 8), x5 = load(column + 5 * 8);
    const __m64 x6 = load(column + 6 * 8), x7 = load(column + 7 * 8);
    const __m64 sqrt2 = _mm_set1_pi16(23170);

    const __m64 tmp13 = _mm_adds_pi16(x2, x6);
    const __m64 tmp12 =
        _mm_subs_pi16(_mm_mulhi_pi16(_mm_slli_pi16(_mm_subs_pi16(x2, x6), 2), sqrt2), tmp13);
    const __m64 tmp10 = _mm_adds_pi16(x0, x4);
    const __m64 tmp11 = _mm_subs_pi16(x0, x4);
    const __m64 tmp0 = _mm_adds_pi16(tmp10, tmp13);
    const __m64 tmp3 = _mm_subs_pi16(tmp10, tmp13);
    const __m64 tmp1 = _mm_adds_pi16(tmp11, tmp12);
    const __m64 tmp2 = _mm_subs_pi16(tmp11, tmp12);

    const __m64 z13 = _mm_adds_pi16(x5, x3);
    const __m64 z10 = _mm_subs_pi16(x5, x3);
    const __m64 z11 = _mm_adds_pi16(x1, x7);
    const __m64 z12 = _mm_subs_pi16(x1, x7);
    const __m64 a = _mm_mulhi_pi16(_mm_slli_pi16(z12, 2), _mm_set1_pi16(17734));
    const __m64 b = _mm_mulhi_pi16(_mm_slli_pi16(_mm_subs_pi16(z10, z12), 1), _mm_set1_pi16(25080));
    const __m64 c = _mm_mulhi_pi16(_mm_slli_pi16(z10, 3), _mm_set1_pi16(21407));
    const __m64 tmp7 = _mm_adds_pi16(z11, z13);
    const __m64 e = _mm_mulhi_pi16(_mm_slli_pi16(_mm_subs_pi16(z11, z13), 2), sqrt2);
    const __m64 tmp6 = _mm_subs_pi16(_mm_subs_pi16(a, b), tmp7);
    const __m64 tmp5 = _mm_subs_pi16(e, tmp6);
    const __m64 tmp4 = _mm_adds_pi16(_mm_subs_pi16(b, c), tmp5);

    const __m64 rounding = _mm_set1_pi16(8);
    r[0] = _mm_srai_pi16(_mm_adds_pi16(_mm_adds_pi16(tmp0, tmp7), rounding), 4);
    r[7] = _mm_srai_pi16(_mm_adds_pi16(_mm_subs_pi16(tmp0, tmp7), rounding), 4);
    r[1] = _mm_srai_pi16(_mm_adds_pi16(_mm_adds_pi16(tmp1, tmp6), rounding), 4);
    r[6] = _mm_srai_pi16(_mm_adds_pi16(_mm_subs_pi16(tmp1, tmp6), rounding), 4);
    r[2] = _mm_srai_pi16(_mm_adds_pi16(_mm_adds_pi16(tmp2, tmp5), rounding), 4);
    r[5] = _mm_srai_pi16(_mm_adds_pi16(_mm_subs_pi16(tmp2, tmp5), rounding), 4);
    r[4] = _mm_srai_pi16(_mm_adds_pi16(_mm_adds_pi16(tmp3, tmp4), rounding), 4);
    r[3] = _mm_srai_pi16(_mm_adds_pi16(_mm_subs_pi16(tmp3, tmp4), rounding), 4);
}

// Both halves of the pass, rows j of columns 0..3 in l[j] and 4..7 in r[j].
// The block is left all zero: that is the clearing the next coefficient
// kernel needs, done while the rows are in hand.
inline void transformBlock(__m64 l[8], __m64 r[8]) {
    int16_t* block = currentBlock;
    columnPass(block + 4, r);
    columnPass(block, l);
    const __m64 zero = _mm_setzero_si64();
    for (int j = 0; j < 8; ++j) {
        __m64* row = reinterpret_cast<__m64*>(block + j * 8);
        row[0] = zero;
        row[1] = zero;
    }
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
