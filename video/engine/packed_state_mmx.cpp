// Leaves the MMX register state clear so x87 code may follow; the kernels
// leave it set and the engine clears it once per picture.
#include <mmintrin.h>

#include "video/engine/frame_stores.h"

namespace mpeg2 {

void clearPackedState() { _mm_empty(); }

}  // namespace mpeg2
