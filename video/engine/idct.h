// Column half of the inverse DCT and the delivery of a block's samples.
// Input is currentBlock after a coefficient kernel (each row already
// row-transformed and scaled by its row factor); the block is left all zero,
// cleared for the next coefficient kernel. Outputs are rounded as (out + 8) >> 4 and clamped to
// bytes; only the 8 x 8 destination bytes are written.
#pragma once

#include <cstdint>

namespace mpeg2 {

// Stores the samples (intra blocks).
void idctPut(uint8_t* dest, int pitch);
// Adds the residual to currentPredictionBlock read at a pitch of 8 bytes.
void idctAddFrameDct(uint8_t* dest, int pitch);
// The same with prediction rows 16 bytes apart: one field of an 8-wide,
// 16-row luma column of the prediction buffer.
void idctAddFieldDct(uint8_t* dest, int pitch);

// Plain-integer references, bit for bit the same.
void idctPutReference(uint8_t* dest, int pitch);
void idctAddFrameDctReference(uint8_t* dest, int pitch);
void idctAddFieldDctReference(uint8_t* dest, int pitch);
// The column pass alone: the rounded residuals (out + 8) >> 4 before any
// clamping, row-major. For characterising the transform.
void idctResidualReference(const int16_t block[64], int16_t residual[64]);

}  // namespace mpeg2
