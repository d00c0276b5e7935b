// The navigator's saved place, as IDvdState objects keep it and bookmark
// files store it: the disc's id, the place (domain, title set, chain, cell,
// sector, cell time), the title and chapter, the registers and any resume
// point. Little-endian, with a magic word and a version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dvd_navigator/core/playback_machine.h"

namespace dvdnav {

struct SavedState {
    uint64_t discId = 0;
    int32_t title = 0;
    int32_t chapter = 0;
    uint64_t titleTicks = 0;
    PlaybackMachine::Snapshot snapshot;
};

constexpr size_t kSavedStateBytes = 256;

std::vector<uint8_t> encodeState(const SavedState& state);
// False for bytes that are not a saved state of this layout (nothing read
// past size).
bool decodeState(const uint8_t* data, size_t size, SavedState& out);

}  // namespace dvdnav
