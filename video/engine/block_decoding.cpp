// Placeholder until the block layer lands: every macroblock "succeeds" and
// writes nothing, so the slice layer's control flow can be exercised.
#include "video/engine/block_decoding.h"

namespace mpeg2 {

int decodeMacroblockBlocks(int, int) { return 1; }
void copyPrediction(int, int) {}
int selectBlockKernels() { return 1; }

}  // namespace mpeg2
