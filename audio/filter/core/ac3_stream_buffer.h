// The audio filter's input ring: AC-3 bytes queued between received samples
// and decoded frames, with the one time stamp that waits for its frame.
#pragma once

#include <cstdint>

namespace audiofilter {

constexpr uint32_t kRingBytes = 0x20000;  // 131,072
// The spill area behind the ring always mirrors the ring's first bytes, so
// a window that starts near the ring's end reads on without a wrap: the
// decode window, the longest frame found at its end and the bit reader's
// look-ahead all fit.
constexpr uint32_t kSpillBytes = 0x3000;  // 12,288
// More than this many queued bytes open a window; also the window's length.
constexpr uint32_t kDecodeWindow = 8192;

struct Ac3StreamBuffer {
    uint8_t data[kRingBytes + kSpillBytes];
    uint32_t count = 0;       // queued, not consumed
    uint32_t readPos = 0;     // ring offset of the oldest queued byte
    int32_t pendingPos = -1;  // ring offset of the stamped sample; -1 none
    int64_t pendingTime = 0;  // its start time
};

// Queues length bytes and returns the ring offset at which they begin. A
// sample that does not fit beside the queued bytes is refused whole (-1):
// queued data is never overwritten.
int32_t appendInput(Ac3StreamBuffer& buffer, const uint8_t* bytes, uint32_t length);

// The oldest queued byte when more than kDecodeWindow bytes are queued,
// else null.
const uint8_t* frameWindow(const Ac3StreamBuffer& buffer);

// The oldest queued byte and, in *length, how many bytes from it are
// queued (at most kDecodeWindow); null when the ring is empty. For the
// drain at the end of a stream.
const uint8_t* drainWindow(const Ac3StreamBuffer& buffer, uint32_t* length);

// Drops length bytes from the front. More than are queued empties the ring
// (and its stamp) and gives false.
bool consumeInput(Ac3StreamBuffer& buffer, uint32_t length);

void resetStreamBuffer(Ac3StreamBuffer& buffer);

// Remembers the stamp of a sample that begins at ring offset position,
// unless another stamp is still pending.
void notePendingTimestamp(Ac3StreamBuffer& buffer, int32_t position, int64_t time);

// For the frame about to be decoded at readPos: a pending stamp within 256
// bytes of it is handed over (*time written, true); one that lies up to
// 8,192 bytes behind it has been passed and is dropped; anything else keeps
// waiting. Distances are taken around the ring.
bool takePendingTimestamp(Ac3StreamBuffer& buffer, int64_t* time);

}  // namespace audiofilter
