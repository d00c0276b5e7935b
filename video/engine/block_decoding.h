// Block layer of one macroblock: coded_block_pattern, intra DC, coefficient
// kernels and the hand-over to the inverse DCT.
#pragma once

namespace mpeg2 {

// Reconstructs the coded blocks of the macroblock at (x, y) into the picture
// being decoded; 1 on success, 0 when the slice must be abandoned.
int decodeMacroblockBlocks(int x, int y);
// Writes the whole prediction buffer to the macroblock at (x, y).
void copyPrediction(int x, int y);
// Fills the block-kernel table for the current CPU level; returns 1.
int selectBlockKernels();

}  // namespace mpeg2
