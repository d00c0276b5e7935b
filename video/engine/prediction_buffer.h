// Working buffers of the macroblock in hand: the six coefficient blocks that
// the coefficient kernels and the inverse DCT share, and the prediction that
// motion compensation forms and the block layer adds to or copies out.
#pragma once

#include <cstdint>

namespace mpeg2 {

// Six blocks of 8 rows x 8 signed 32-bit values, row-major (row r, element k):
// 0..3 the luma blocks (top-left, top-right, bottom-left, bottom-right),
// 4 Cb, 5 Cr. After the coefficient kernel a block holds row-transformed
// values, not coefficients: the sums of 32-bit products, every fractional
// bit kept until the inverse DCT rounds them once.
alignas(16) extern int32_t blockCoefficients[6][64];

// The block the coefficient kernel fills and the inverse DCT then reads.
extern int32_t* currentBlock;

// Prediction of one macroblock. The four parts follow one another with no
// gaps and a row pitch of 8 bytes, so row j of lumaRight lies 128 bytes after
// row j of lumaLeft: the 16-wide motion kernels write both halves of a luma
// row through one pointer.
struct alignas(16) PredictionBuffer {
    uint8_t lumaLeft[16][8];   // columns 0..7 of the macroblock's 16 luma lines
    uint8_t lumaRight[16][8];  // columns 8..15
    uint8_t cb[8][8];
    uint8_t cr[8][8];
};
static_assert(sizeof(PredictionBuffer) == 384);

extern PredictionBuffer predictionBuffer;

// First byte of the 8 x 8 prediction the adding inverse DCT adds to, and the
// row pitch it is read at (8, or 16 for a field-DCT luma block).
struct PredictionBlockRef {
    const uint8_t* data;
    int pitch;
};
extern PredictionBlockRef currentPredictionBlock;

}  // namespace mpeg2
