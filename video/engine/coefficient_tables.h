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
// The same short codes with their sign bit, indexed by the next 9 bits (0..7,
// six leading zeros, belong to the long tables): all that a kernel needs of
// a coefficient in one lookup, the dequantisation's magnitude ready.
struct alignas(4) SignedCode {
    uint8_t step;       // run + 1, the move of the scan index; or one of the markers below
    uint8_t magnitude;  // |level| for intra blocks, 2 |level| + 1 for non-intra ones
    uint8_t consumed;   // the code's bits with its sign bit (an escape's run and level not counted)
    int8_t sign;        // -1 for a negative level, else 0
};
// Past any scan index plus 64, so one test of the index finds them.
constexpr uint8_t kStepEndOfBlock = 192;
constexpr uint8_t kStepEscape = 193;
constexpr uint8_t kStepInvalid = 194;
extern const std::array<SignedCode, 512> dctB14IntraSigned;
extern const std::array<SignedCode, 512> dctB15IntraSigned;
// The non-intra tables, where most codes are decoded, take 11 bits: the 10-bit
// codes with six leading zeros are in them too (0..15, seven or more zeros,
// belong to the long tables).
extern const std::array<SignedCode, 2048> dctB14FirstNonIntraSigned;  // first code of a non-intra block
extern const std::array<SignedCode, 2048> dctB14NonIntraSigned;
// Codes with six leading zeros (9 and 10 bits), indexed by the next 10 bits - 8.
extern const std::array<CoefficientCode, 8> dctB14Long10;
extern const std::array<CoefficientCode, 8> dctB15Long10;
// All codes with six to eleven leading zeros in rows of 16, one row for each
// count of zeros, indexed by the five bits after the zeros (10-bit codes fill
// two slots): so a kernel finds a long code by counting the zeros, with no
// chain of tests. [0] for table B.14, [1] for table B.15.
using LongCodeRows = std::array<std::array<CoefficientCode, 16>, 6>;
extern const std::array<LongCodeRows, 2> dctLongRows;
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
