// The coefficient kernels: decode one block's run/level codes from the ring,
// dequantise each coefficient (F'' of ISO/IEC 13818-2 7.4.2 and 7.4.3:
// truncated toward zero, held to -2048..2047) and accumulate its 32-bit
// products with its scaled cosine row into the row of currentBlock that holds
// it (the row half of the inverse DCT). At end_of_block they apply the
// mismatch control of 7.4.4: when the coefficients sum to an even number the
// lowest bit of F''[7][7] is toggled.
//
// All kernels share one shape: they read bitstreamRing from readPosition
// (through the overrun area, without wrapping), lower bitsAvailable by what
// they consumed, take the dequantisation factors from intraQuantRow or
// nonIntraQuantRow and write currentBlock, which the caller has cleared.
// They return 1 at end_of_block and 0 on a coding error (a code with twelve
// or more leading zeros, left unconsumed, or a run past coefficient 63). The
// MMX kernels leave the packed-register state in use.
#pragma once

#include <cstdint>

namespace mpeg2 {

// dc is the intra DC value predictor << (3 - intraDcPrecision), held to
// -2048..2047 like the others; the non-intra kernels ignore it.
using CoefficientKernel = int (*)(const uint8_t scan[64], int dc);

struct BlockKernels {
    CoefficientKernel intraB14;
    CoefficientKernel intraB15;
    CoefficientKernel nonIntra;
};
// Filled by selectBlockKernels whenever the frame stores are allocated.
extern BlockKernels blockKernels;

// The MmxExt members copy a coefficient into the lanes with a word shuffle,
// the Mmx members with an unpack, the Sse2 members add a row as two 128-bit
// operands; all compute identical results.
int decodeIntraB14MmxExt(const uint8_t scan[64], int dc);
int decodeIntraB15MmxExt(const uint8_t scan[64], int dc);
int decodeNonIntraMmxExt(const uint8_t scan[64], int dc);
int decodeIntraB14Mmx(const uint8_t scan[64], int dc);
int decodeIntraB15Mmx(const uint8_t scan[64], int dc);
int decodeNonIntraMmx(const uint8_t scan[64], int dc);
int decodeIntraB14Sse2(const uint8_t scan[64], int dc);
int decodeIntraB15Sse2(const uint8_t scan[64], int dc);
int decodeNonIntraSse2(const uint8_t scan[64], int dc);

// Plain-integer references of the same arithmetic, bit for bit.
int decodeIntraB14Reference(const uint8_t scan[64], int dc);
int decodeIntraB15Reference(const uint8_t scan[64], int dc);
int decodeNonIntraReference(const uint8_t scan[64], int dc);

// The kernels for a CPU level: Sse2 at level 3, MmxExt at level 2, Mmx
// otherwise.
BlockKernels blockKernelsForLevel(int cpuLevel);

}  // namespace mpeg2
