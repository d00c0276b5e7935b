// Frame geometry and the three frame stores.
#pragma once

#include "video/engine/engine_state.h"

namespace mpeg2 {

// Largest picture accepted (Main Profile at High Level).
constexpr int32_t kMaxHorizontalSize = 1920;
constexpr int32_t kMaxVerticalSize = 1152;

enum AllocationResult { kAllocated = 0, kUnsupportedStream = 1, kOutOfMemory = 2 };

// frameGeometry from sequenceState.
void computeDimensions();
// Allocates the stores for frameGeometry when none exist or the existing ones
// are too small (freeing those first); selects the kernels. Stores start black.
int allocateFrameStores();
void freeFrameStores();
// Chooses the store the picture whose header was parsed last is decoded
// into, rotating the references for a new I or P picture.
void setupPictureBuffers();
// Clears the MMX register state.
void clearPackedState();

}  // namespace mpeg2
