// The engine takes at most 64 KiB per append; a larger payload goes in
// pieces, the time stamp with the first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfilter {

constexpr size_t kMaximumAppendBytes = 65536;

// Length of the piece starting at `done` bytes into a payload of `total`.
inline size_t nextPieceLength(size_t total, size_t done) {
    const size_t left = total - done;
    return left < kMaximumAppendBytes ? left : kMaximumAppendBytes;
}

}  // namespace vfilter
