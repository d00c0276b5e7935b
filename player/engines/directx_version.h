// The installed DirectX version, from what its libraries offer.
#pragma once

#include <cstdint>

// 0x801 when every probe passes; the code of the first one that fails else.
// COM must be initialised on the calling thread. Every library loaded is
// unloaded again before it returns.
uint32_t probeDirectXVersion();
