// Frame sync search, syncinfo and the whole-frame CRC check.
#pragma once

#include <cstdint>

#include "audio/ac3/ac3_state.h"

namespace ac3 {

// p points at crc1; reads fscod and frmsizecod from p[2] and fills the rate
// and size. fscod 3 raises frameError and leaves the rest unchanged.
void parseSyncInfo(Ac3SyncInfo* si, const uint8_t* p);

// Finds the first sync word in data[0 .. *len - 1] and checks its frame.
// 1: accepted, bit reader at the bsi, *len = offset just past the frame.
// 0: no frame; *len = how many bytes may be dropped:
//    - no sync word: all of them, except a last byte 0x0B (a sync may start there)
//    - rejected candidate (fscod 3, reserved size, CRC): up to and including it
//    - a candidate whose frame would end beyond *len: up to the sync word, so
//      it is tried again once more bytes are queued
int findSyncFrame(Ac3SyncInfo* si, const uint8_t* data, uint32_t* len);

}  // namespace ac3
