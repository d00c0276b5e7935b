// Default and loaded quantiser matrices, turned into dequantisation rows.
#include "video/engine/quant_matrices.h"

#include "video/engine/bitstream_ring.h"
#include "video/engine/engine_state.h"

namespace mpeg2 {

// quantiser_scale for each 5-bit code when q_scale_type is 1. buildQuantTable reads entries 1 to
// 31 only, so entry 0 is never used.
const uint8_t kNonLinearQuantiserScale[32] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12, 14, 16, 18, 20,  22,
    24, 28, 32, 36, 40, 44, 48, 52, 56, 64, 72, 80, 88, 96, 104, 112,
};

const uint8_t kDefaultIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34,  //
    16, 16, 22, 24, 27, 29, 34, 37,  //
    19, 22, 26, 27, 29, 34, 34, 38,  //
    22, 22, 26, 27, 29, 34, 37, 40,  //
    22, 26, 27, 29, 32, 35, 40, 48,  //
    26, 27, 29, 32, 35, 40, 48, 58,  //
    26, 27, 29, 34, 38, 46, 56, 69,  //
    27, 29, 35, 38, 46, 56, 69, 83,
};

const uint8_t kZigzagScan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,   //
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,  //
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,  //
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Fills 62 rows of 64 weights for one table. Rows 0 to 30 are q_scale_type 0, codes 1 to 31, with
// scale 2 * code; rows 31 to 61 are q_scale_type 1, with the nonlinear scale. For example, a
// weight of 16 with code 1 gives 32 in row 0 and kNonLinearQuantiserScale[1] * 16 in row 31.
// setQuantiserScale picks a row by the same split.
void buildQuantTable(uint16_t table[][64], const uint8_t matrix[64]) {
    for (int q = 1; q <= 31; ++q) {
        for (int k = 0; k < 64; ++k) {
            table[q - 1][k] = uint16_t(2 * q * matrix[k]);
            table[30 + q][k] = uint16_t(kNonLinearQuantiserScale[q] * matrix[k]);
        }
    }
}

namespace {

// One load flag and, when set, 64 weights in zigzag order.
void loadOneMatrix(uint16_t table[][64], const uint8_t* defaultMatrix, bool inSequenceHeader) {
    if (readBits(1)) {
        uint8_t matrix[64];
        // The weights arrive in zigzag scan order. Storing each one at kZigzagScan[j] leaves the
        // matrix in the raster order that buildQuantTable expects.
        for (int j = 0; j < 64; ++j) matrix[kZigzagScan[j]] = uint8_t(readBits(8));
        buildQuantTable(table, matrix);
    } else if (inSequenceHeader) {
        buildQuantTable(table, defaultMatrix);
    }
}

}  // namespace

void loadQuantMatrices(bool inSequenceHeader) {
    static const uint8_t kFlatMatrix[64] = {16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                            16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                            16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
                                            16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    loadOneMatrix(intraQuantTable, kDefaultIntraMatrix, inSequenceHeader);
    // The non-intra default is the flat matrix of 16s, so both tables are rebuilt together from
    // one header.
    loadOneMatrix(nonIntraQuantTable, kFlatMatrix, inSequenceHeader);
}

void setQuantiserScale() {
    int code = int(readBits(5));
    if (code == 0) {
        // Returning here keeps the rows chosen earlier. Only the error code tells the caller that
        // the scale was not changed.
        DecoderErrorCode = kErrorInvalidQuantiserScale;
        return;
    }
    // For example, q_scale_type 1 with code 5 gives row 31 + 4 = 35, which buildQuantTable filled
    // as table[30 + 5]. q_scale_type 0 with code 5 gives row 4, scaled by 2 * 5.
    int row = (pictureState.qScaleType ? 31 : 0) + code - 1;
    intraQuantRow = intraQuantTable[row];
    nonIntraQuantRow = nonIntraQuantTable[row];
}

}  // namespace mpeg2
