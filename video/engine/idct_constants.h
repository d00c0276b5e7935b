// Fixed-point constants of the column pass, shared by the reference and the
// SIMD kernels.
//
// The row sums that the coefficient kernels leave are 65536 x 8 times what
// the column pass wants, that is 64 times the samples after it: the pass
// works with six fractional bits, and its outputs are rounded by >> 6.
#pragma once

#include <cstdint>

namespace mpeg2 {

constexpr int kIdctRowShift = 11;
constexpr int32_t kIdctRowRounding = 1 << (kIdctRowShift - 1);
constexpr int kIdctOutputShift = 6;
constexpr int16_t kIdctOutputRounding = 1 << (kIdctOutputShift - 1);

// A multiply by factor / 65536 after adding offset to the operand: a high-half
// multiply rounds down, and the offset (about 32768 / factor) makes up that
// half on average without disturbing a zero operand.
struct IdctMultiplier {
    int16_t factor;
    int16_t offset;
};
constexpr IdctMultiplier kIdctTan1 = {13036, 3};         // tan(pi / 16)
constexpr IdctMultiplier kIdctTan2 = {27146, 1};         // tan(pi / 8)
constexpr IdctMultiplier kIdctTan3Less1 = {-21746, -1};  // tan(3 pi / 16) - 1
constexpr IdctMultiplier kIdctSqrt2Less1 = {27146, 1};   // sqrt(2) - 1

}  // namespace mpeg2
