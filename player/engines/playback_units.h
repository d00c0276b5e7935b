// The file engine's units at the engine table against DirectShow's:
// seconds against 100-ns media time, volume 0..250 against IBasicAudio's
// -10000..0 hundredths of a decibel, balance in steps of 80.
#pragma once

#include <cstdint>

constexpr int64_t kMediaTimePerSecond = 10000000;

// A zero duration reads 1, so that a package dividing by it is safe.
inline int durationSeconds(int64_t mediaTime) { return mediaTime == 0 ? 1 : int(mediaTime / kMediaTimePerSecond); }
inline int positionSeconds(int64_t mediaTime) { return int(mediaTime / kMediaTimePerSecond); }

// Seconds before the start seek to the start: as an unsigned product a
// negative target would land far past the end.
inline int64_t seekTarget(int seconds) {
    return seconds <= 0 ? 0 : int64_t(uint64_t(uint32_t(seconds)) * uint64_t(kMediaTimePerSecond));
}

// 1..250 map onto -4980..0: only 0 is silence.
inline long basicAudioFromFileVolume(unsigned volume) {
    if (volume == 0) return -10000;
    if (volume <= 250) return long(volume) * 20 - 5000;
    return 0;
}
inline int fileVolumeFromBasicAudio(long volume) { return volume == -10000 ? 0 : int((volume + 5000) / 20); }

inline long basicAudioFromBalance(int balance) { return long(balance) * 80; }
inline int balanceFromBasicAudio(long balance) { return int(balance / 80); }

inline bool contrastAccepted(unsigned value) { return value >= 64 && value <= 192; }
inline bool strideAccepted(int bytes) { return bytes >= -64 && bytes <= 64; }

// The stream that plays: flags exactly enabled or exactly exclusive.
inline bool currentStreamFlags(unsigned long flags) { return flags == 1 || flags == 2; }
