// Quantiser matrices and the dequantisation rows built from them.
#pragma once

#include <cstdint>

namespace mpeg2 {

// quantiser_scale for q_scale_type 1, codes 1-31 (index 0 unused).
extern const uint8_t kNonLinearQuantiserScale[32];
// The default intra matrix in natural (raster) order.
extern const uint8_t kDefaultIntraMatrix[64];
// Zigzag scan: natural position of each scan index.
extern const uint8_t kZigzagScan[64];

// Rebuilds the 62 rows of one table from a matrix in natural order.
void buildQuantTable(uint16_t table[][64], const uint8_t matrix[64]);
// Reads the two load flags and matrices. In a sequence header a flag of 0
// installs the default matrix; in a quant matrix extension it changes nothing.
void loadQuantMatrices(bool inSequenceHeader);
// Reads quantiser_scale_code (5 bits) and selects intraQuantRow and
// nonIntraQuantRow for it. Code 0 is forbidden: it selects nothing and sets
// kErrorInvalidQuantiserScale, which the slice layer treats as a damaged slice.
void setQuantiserScale();

}  // namespace mpeg2
