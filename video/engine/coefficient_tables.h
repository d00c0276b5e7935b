// Constant tables of the coefficient kernels: the DCT coefficient codes of
// the two intra VLC formats, the scan orders and the row transform.
#pragma once

#include <array>
#include <cstdint>

namespace mpeg2 {

// One decoded code: run (0..63, or one of the markers below), level (1..40)
// and the code length without the sign bit. Four bytes, so a lookup is one
// scaled index.
struct alignas(4) CoefficientCode {
    uint8_t run;
    uint8_t level;
    uint8_t length;
};
constexpr uint8_t kRunEndOfBlock = 64;
constexpr uint8_t kRunEscape = 65;
constexpr uint8_t kRunInvalid = 66;  // never looked up: six leading zeros go to the long tables

// Codes whose first six bits are not all zero, indexed by the next 8 bits.
extern const std::array<CoefficientCode, 256> dctB14First;  // first code of a non-intra block
extern const std::array<CoefficientCode, 256> dctB14Next;
extern const std::array<CoefficientCode, 256> dctB15Next;
// Codes with six leading zeros (9 and 10 bits), indexed by the next 10 bits - 8.
extern const std::array<CoefficientCode, 8> dctB14Long10;
extern const std::array<CoefficientCode, 8> dctB15Long10;
// The 12- to 16-bit codes, common to both formats: 7 leading zeros indexed by
// the next 12 bits - 16, 8 zeros by 13 bits - 16, and so on up to 11 zeros.
extern const std::array<CoefficientCode, 16> dctLong12;
extern const std::array<CoefficientCode, 16> dctLong13;
extern const std::array<CoefficientCode, 16> dctLong14;
extern const std::array<CoefficientCode, 16> dctLong15;
extern const std::array<CoefficientCode, 16> dctLong16;

// scanOrders[alternateScan][i]: raster position 8 * row + column of the i-th
// coefficient in transmission order (0 zigzag, 1 alternate).
extern const uint8_t scanOrders[2][64];

// rowIdctTable[p][k]: the scaled cosine row whose product with a
// dequantised coefficient at raster position p (a 32-bit product) is added to
// output column k of the coefficient's row.
using RowIdctTable = std::array<std::array<int16_t, 8>, 64>;
alignas(16) extern const RowIdctTable rowIdctTable;
// The same rows with a zero after every entry: a multiply-add of a row with a
// broadcast coefficient gives the eight 32-bit products in column order.
using RowIdctPairs = std::array<std::array<int16_t, 16>, 64>;
alignas(16) extern const RowIdctPairs rowIdctPairs;

}  // namespace mpeg2
