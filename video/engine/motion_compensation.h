// Motion compensation: forms the prediction of one macroblock from the
// reference stores into the prediction buffer.
#pragma once

namespace mpeg2 {

// Fills the prediction buffer for the non-intra macroblock at (x, y).
void formPredictions(int x, int y);
// Fills the motion-kernel tables for the current CPU level; returns 1.
int selectMotionKernels();

}  // namespace mpeg2
