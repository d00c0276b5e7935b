// Motion compensation: forms the prediction of one macroblock from the
// reference stores into the prediction buffer.
#pragma once

namespace mpeg2 {

// Fills the prediction buffer for the non-intra macroblock at (x, y): x the
// macroblock column times 16, y its row times 16 in the picture being decoded
// (field rows in a field picture). An invalid motion type sets the error code.
void formPredictions(int x, int y);
// The same predictions written straight into the macroblock's place in the
// picture being decoded, for a macroblock without residual; `macroblocks`
// neighbours to its right in the same row take the same prediction (a run of
// skipped macroblocks).
void formPredictionsInPlace(int x, int y, int macroblocks = 1);
// Fills the motion-kernel tables for the current CPU level; returns 1.
int selectMotionKernels();

}  // namespace mpeg2
