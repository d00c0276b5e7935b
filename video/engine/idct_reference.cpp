// Plain-integer statement of the column pass: signed 16-bit values, adds and
// subtracts saturating, operand shifts wrapping, multiplies keeping the high
// half of the 32-bit product.
#include <algorithm>
#include <cstdint>

#include "video/engine/idct.h"
#include "video/engine/prediction_buffer.h"

namespace mpeg2 {
namespace {

int16_t sat(int v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
int16_t add(int16_t a, int16_t b) { return sat(a + b); }
int16_t sub(int16_t a, int16_t b) { return sat(a - b); }
int16_t shl(int16_t a, int s) { return int16_t(uint16_t(uint16_t(a) << s)); }
int16_t mul(int16_t a, int16_t c) { return int16_t((int32_t(a) * c) >> 16); }

// Column k of block b into eight rounded values r[0..7].
void columnPass(const int16_t* b, int k, int16_t r[8]) {
    const int16_t x0 = b[0 * 8 + k], x1 = b[1 * 8 + k], x2 = b[2 * 8 + k], x3 = b[3 * 8 + k];
    const int16_t x4 = b[4 * 8 + k], x5 = b[5 * 8 + k], x6 = b[6 * 8 + k], x7 = b[7 * 8 + k];

    const int16_t tmp13 = add(x2, x6);
    const int16_t tmp12 = sub(mul(shl(sub(x2, x6), 2), 23170), tmp13);
    const int16_t tmp10 = add(x0, x4);
    const int16_t tmp11 = sub(x0, x4);
    const int16_t tmp0 = add(tmp10, tmp13);
    const int16_t tmp3 = sub(tmp10, tmp13);
    const int16_t tmp1 = add(tmp11, tmp12);
    const int16_t tmp2 = sub(tmp11, tmp12);

    const int16_t z13 = add(x5, x3);
    const int16_t z10 = sub(x5, x3);
    const int16_t z11 = add(x1, x7);
    const int16_t z12 = sub(x1, x7);
    const int16_t a = mul(shl(z12, 2), 17734);
    const int16_t bb = mul(shl(sub(z10, z12), 1), 25080);
    const int16_t c = mul(shl(z10, 3), 21407);
    const int16_t tmp7 = add(z11, z13);
    const int16_t e = mul(shl(sub(z11, z13), 2), 23170);
    const int16_t tmp6 = sub(sub(a, bb), tmp7);
    const int16_t tmp5 = sub(e, tmp6);
    const int16_t tmp4 = add(sub(bb, c), tmp5);

    const int16_t out[8] = {add(tmp0, tmp7), add(tmp1, tmp6), add(tmp2, tmp5), sub(tmp3, tmp4),
                            add(tmp3, tmp4), sub(tmp2, tmp5), sub(tmp1, tmp6), sub(tmp0, tmp7)};
    for (int j = 0; j < 8; ++j) r[j] = int16_t(add(out[j], 8) >> 4);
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
    std::fill_n(currentBlock, 64, int16_t{0});
}

}  // namespace

void idctPutReference(uint8_t* dest, int pitch) {
    for (int k = 0; k < 8; ++k) {
        int16_t r[8];
        columnPass(currentBlock, k, r);
        for (int j = 0; j < 8; ++j) dest[j * pitch + k] = clampByte(r[j]);
    }
    std::fill_n(currentBlock, 64, int16_t{0});
}

void idctAddFrameDctReference(uint8_t* dest, int pitch) { idctAdd(dest, pitch, 8); }

void idctResidualReference(const int16_t block[64], int16_t residual[64]) {
    for (int k = 0; k < 8; ++k) {
        int16_t r[8];
        columnPass(block, k, r);
        for (int j = 0; j < 8; ++j) residual[j * 8 + k] = r[j];
    }
}
void idctAddFieldDctReference(uint8_t* dest, int pitch) { idctAdd(dest, pitch, 16); }

}  // namespace mpeg2
