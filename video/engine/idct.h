// Column half of the inverse DCT and the delivery of a block's samples.
// Input is currentBlock after a coefficient kernel (each row already
// row-transformed and scaled by its row factor, as 32-bit sums); the block is
// left all zero, cleared for the next coefficient kernel. Each row value is
// rounded once to 16 bits with six fractional bits, the outputs are rounded
// to the nearest integer (halves away from zero) and clamped to bytes; only
// the 8 x 8 destination bytes are written. Within the limits of IEEE 1180
// (video/engine/bench/idct_ieee1180).
#pragma once

#include <cstdint>

namespace mpeg2 {

// The three deliveries, chosen by CPU level with the coefficient kernels
// (selectBlockKernels): the SSE2 pass at level 3, the MMX pass otherwise.
struct IdctKernels {
    void (*put)(uint8_t* dest, int pitch);
    void (*addFrameDct)(uint8_t* dest, int pitch);
    void (*addFieldDct)(uint8_t* dest, int pitch);
};
extern IdctKernels idctKernels;
IdctKernels idctKernelsForLevel(int cpuLevel);

// Stores the samples (intra blocks).
void idctPut(uint8_t* dest, int pitch);
// Adds the residual to currentPredictionBlock read at a pitch of 8 bytes.
void idctAddFrameDct(uint8_t* dest, int pitch);
// The same with prediction rows 16 bytes apart: one field of an 8-wide,
// 16-row luma column of the prediction buffer.
void idctAddFieldDct(uint8_t* dest, int pitch);

// The same in SSE2, eight columns at once.
void idctPutSse2(uint8_t* dest, int pitch);
void idctAddFrameDctSse2(uint8_t* dest, int pitch);
void idctAddFieldDctSse2(uint8_t* dest, int pitch);

// Plain-integer references, bit for bit the same.
void idctPutReference(uint8_t* dest, int pitch);
void idctAddFrameDctReference(uint8_t* dest, int pitch);
void idctAddFieldDctReference(uint8_t* dest, int pitch);
// The column pass alone: the rounded residuals before any clamping,
// row-major. For characterising the transform.
void idctResidualReference(const int32_t block[64], int16_t residual[64]);

}  // namespace mpeg2
