// Placeholder until motion compensation lands.
#include "video/engine/motion_compensation.h"

namespace mpeg2 {

void formPredictions(int, int) {}
int selectMotionKernels() { return 1; }

}  // namespace mpeg2
