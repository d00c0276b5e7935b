/*
 * Keeps queued AC-3 bytes in a power-of-two ring whose offsets wrap by masking with kRingBytes -
 * 1. appendInput writes each sample in at most two runs, and writeRun copies any bytes landing in
 * the first kSpillBytes again behind the ring, so a pointer at readPos from frameWindow or
 * drainWindow reads on past the ring's end without a wrap. consumeInput drops bytes from the front
 * by advancing readPos. A single pending stamp, kept as a ring offset, is handed out by
 * takePendingTimestamp once readPos comes near it.
 */
#include "audio/filter/core/ac3_stream_buffer.h"

#include <algorithm>
#include <cstring>

namespace audiofilter {
namespace {

constexpr int32_t kTakeDistance = 256;
constexpr int32_t kPassedDistance = 8192;

// Copies bytes to ring offset at (below kRingBytes, no wrap within) and
// keeps the spill area's mirror of the ring's first bytes.
void writeRun(Ac3StreamBuffer& buffer, uint32_t at, const uint8_t* bytes, uint32_t length) {
    std::memcpy(buffer.data + at, bytes, length);
    if (at < kSpillBytes) {
        // E.g. at 2000 with 2048 bytes: all 2048 are mirrored, since 2000 + 2048 stays under
        // kSpillBytes.
        uint32_t mirrored = std::min(length, kSpillBytes - at);
        std::memcpy(buffer.data + kRingBytes + at, bytes, mirrored);
    }
}

// pendingPos - readPos around the ring, in [-kRingBytes/2, kRingBytes/2).
int32_t ringDistance(uint32_t from, uint32_t to) {
    uint32_t ahead = (to - from) & (kRingBytes - 1);
    // E.g. readPos 100 and stamp at 131000: ahead is 130900, at least half the ring, so the
    // distance is 130900 - 131072 = -172, a stamp just behind.
    return ahead >= kRingBytes / 2 ? static_cast<int32_t>(ahead) - static_cast<int32_t>(kRingBytes)
                                   : static_cast<int32_t>(ahead);
}

}  // namespace

int32_t appendInput(Ac3StreamBuffer& buffer, const uint8_t* bytes, uint32_t length) {
    if (length > kRingBytes - buffer.count) return -1;
    const uint32_t start = (buffer.readPos + buffer.count) & (kRingBytes - 1);
    const uint32_t first = std::min(length, kRingBytes - start);
    writeRun(buffer, start, bytes, first);
    // E.g. 2048 bytes from offset 130000: 1072 fill the ring's end, the other 976 go to offset 0.
    if (length > first) writeRun(buffer, 0, bytes + first, length - first);
    buffer.count += length;
    return static_cast<int32_t>(start);
}

const uint8_t* frameWindow(const Ac3StreamBuffer& buffer) {
    return buffer.count > kDecodeWindow ? buffer.data + buffer.readPos : nullptr;
}

const uint8_t* drainWindow(const Ac3StreamBuffer& buffer, uint32_t* length) {
    if (buffer.count == 0) return nullptr;
    *length = std::min(buffer.count, kDecodeWindow);
    return buffer.data + buffer.readPos;
}

bool consumeInput(Ac3StreamBuffer& buffer, uint32_t length) {
    if (length > buffer.count) {
        resetStreamBuffer(buffer);
        return false;
    }
    buffer.count -= length;
    buffer.readPos = (buffer.readPos + length) & (kRingBytes - 1);
    return true;
}

void resetStreamBuffer(Ac3StreamBuffer& buffer) {
    buffer.pendingPos = -1;
    buffer.count = 0;
    buffer.readPos = 0;
    buffer.pendingTime = 0;
}

void notePendingTimestamp(Ac3StreamBuffer& buffer, int32_t position, int64_t time) {
    if (buffer.pendingPos != -1) return;
    buffer.pendingPos = position;
    buffer.pendingTime = time;
}

bool takePendingTimestamp(Ac3StreamBuffer& buffer, int64_t* time) {
    if (buffer.pendingPos == -1) return false;
    const int32_t d = ringDistance(buffer.readPos, static_cast<uint32_t>(buffer.pendingPos));
    if (d >= -kTakeDistance && d <= kTakeDistance) {
        *time = buffer.pendingTime;
        buffer.pendingPos = -1;
        return true;
    }
    // From 257 to 8192 bytes behind, the stamp's frame was passed; farther behind, or more than
    // 256 ahead, it keeps waiting.
    if (d >= -kPassedDistance && d < -kTakeDistance) buffer.pendingPos = -1;
    return false;
}

}  // namespace audiofilter
