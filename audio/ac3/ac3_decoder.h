// The AC-3 decoder's public interface: one decoder per process, no handle.
#pragma once

#include <cstdint>

namespace ac3 {

constexpr uint32_t kMaxFrameBytes = 3840;   // 640 kbit/s at 32 kHz
constexpr uint32_t kMaxOutputBytes = 6144;  // six blocks of 256 S16LE stereo pairs

// The decoder serves one owner at a time (a filter instance), with the
// engine's rules: a stopped owner gives way to a newer one, a streaming owner
// never does; only the owner resets, stops or streams it.
bool claimDecoder(const void* owner);
void releaseDecoder(const void* owner);
bool decoderOwnedBy(const void* owner);
bool startDecoderStreaming(const void* owner);
void stopDecoderStreaming(const void* owner);

// Resets the decoder for a new stream (state, tables, overlap rows, dither).
// Always returns 1.
int ac3DecoderInit();

// Decodes at most one frame found in window[0 .. *len - 1] into out (room
// for 6144 bytes) and returns the PCM byte count, a multiple of 1024. On
// return *len is the number of window bytes the caller may drop. *len on
// entry must not exceed the bytes the caller has queued: a frame that would
// end beyond them is left in place (*len = its offset) until more arrive.
// The bit reader may look up to 4 bytes past a frame's end; the caller keeps
// those readable.
int decodeFrame(const uint8_t* window, uint32_t* len, uint8_t* out);

void ac3DecoderStop();

// Sample rate of the last accepted frame (48000, 44100 or 32000; 0 before
// the first). The PCM comes at the stream's own rate, never converted.
int32_t ac3StreamSampleRate();

}  // namespace ac3
