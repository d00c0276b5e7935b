// Plain-integer statement of the column pass: each row value rounded from
// its 32-bit sum to a signed 16-bit value, then 16-bit arithmetic with adds
// and subtracts saturating and multiplies keeping the high half of the
// 32-bit product.
#include <algorithm>
#include <cstdint>

#include "video/engine/idct.h"
#include "video/engine/idct_constants.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

int16_t sat(int v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
int16_t add(int16_t a, int16_t b) { return sat(a + b); }
int16_t sub(int16_t a, int16_t b) { return sat(a - b); }
// x times c / 65536 rounded down, after the operand offset that makes the
// rounding come out even on average (and leaves x = 0 exact).
int16_t mul(int16_t x, const IdctMultiplier& m) { return int16_t((int32_t(add(x, m.offset)) * m.factor) >> 16); }

// The rounding add is a 32-bit one, as the packed add does it (the kernels'
// sums stay far from the ends of the range).
int16_t rowValue(int32_t sum) { return sat(int32_t(uint32_t(sum) + uint32_t(kIdctRowRounding)) >> kIdctRowShift); }

// Column k of block b into eight rounded values r[0..7].
void columnPass(const int32_t* b, int k, int16_t r[8]) {
    int16_t x[8];
    for (int j = 0; j < 8; ++j) x[j] = rowValue(b[j * 8 + k]);

    // Odd rows: two tangent rotations, then a butterfly and sqrt(2).
    const int16_t p = add(x[1], mul(x[7], kIdctTan1));
    const int16_t m = sub(mul(x[1], kIdctTan1), x[7]);
    const int16_t q = add(add(x[3], x[5]), mul(x[5], kIdctTan3Less1));
    const int16_t n = sub(add(x[3], mul(x[3], kIdctTan3Less1)), x[5]);
    const int16_t pq = add(p, q);
    const int16_t mn = sub(m, n);
    const int16_t b0 = add(pq, mul(pq, kIdctSqrt2Less1));
    const int16_t b3 = add(mn, mul(mn, kIdctSqrt2Less1));
    const int16_t pmq = sub(p, q);
    const int16_t mpn = add(m, n);
    const int16_t b1 = add(pmq, mpn);
    const int16_t b2 = sub(pmq, mpn);

    // Even rows: one tangent rotation and the sum and difference of 0 and 4.
    const int16_t r1 = add(x[2], mul(x[6], kIdctTan2));
    const int16_t r2 = sub(mul(x[2], kIdctTan2), x[6]);
    const int16_t e1 = add(x[0], x[4]);
    const int16_t e2 = sub(x[0], x[4]);
    const int16_t a0 = add(e1, r1), a3 = sub(e1, r1), a1 = add(e2, r2), a2 = sub(e2, r2);

    const int16_t out[8] = {add(a0, b0), add(a1, b1), add(a2, b2), add(a3, b3),
                            sub(a3, b3), sub(a2, b2), sub(a1, b1), sub(a0, b0)};
    // Halves round away from zero: up for samples, and evenly for residuals,
    // so that predicted pictures carry no bias from one to the next.
    for (int j = 0; j < 8; ++j)
        r[j] = int16_t(add(add(out[j], kIdctOutputRounding), int16_t(out[j] >> 15)) >> kIdctOutputShift);
}

uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

void idctAdd(uint8_t* dest, int pitch, int predictionPitch) {
    const uint8_t* prediction = currentPredictionBlock.data;
    for (int k = 0; k < 8; ++k) {
        int16_t r[8];
        columnPass(currentBlock, k, r);
        for (int j = 0; j < 8; ++j)
            dest[j * pitch + k] = clampByte(add(int16_t(prediction[j * predictionPitch + k]), r[j]));
    }
    std::fill_n(currentBlock, 64, int32_t{0});
}

}  // namespace

void idctPutReference(uint8_t* dest, int pitch) {
    for (int k = 0; k < 8; ++k) {
        int16_t r[8];
        columnPass(currentBlock, k, r);
        for (int j = 0; j < 8; ++j) dest[j * pitch + k] = clampByte(r[j]);
    }
    std::fill_n(currentBlock, 64, int32_t{0});
}

void idctAddFrameDctReference(uint8_t* dest, int pitch) { idctAdd(dest, pitch, 8); }

void idctResidualReference(const int32_t block[64], int16_t residual[64]) {
    for (int k = 0; k < 8; ++k) {
        int16_t r[8];
        columnPass(block, k, r);
        for (int j = 0; j < 8; ++j) residual[j * 8 + k] = r[j];
    }
}
void idctAddFieldDctReference(uint8_t* dest, int pitch) { idctAdd(dest, pitch, 16); }

}  // namespace mpeg2
