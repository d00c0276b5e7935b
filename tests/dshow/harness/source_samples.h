// What a push source delivers: a list of samples cut from a file, either as
// elementary-stream chunks or as the 2048-byte DVD packs of one stream of a
// program stream.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <vector>

struct SourceSample {
    std::vector<uint8_t> bytes;
    bool hasTime = false;
    bool hasStop = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
};

// Consecutive chunks of chunkSize bytes (the last one shorter), untimed.
std::vector<SourceSample> elementaryStreamChunks(const std::vector<uint8_t>& stream, size_t chunkSize);

// Which packs of a program stream to take: PES packets of streamId, and for
// private stream 1 (0xBD) only those whose substream id lies in
// [firstSubstream, lastSubstream].
struct PackSelector {
    uint8_t streamId;
    uint8_t firstSubstream = 0;
    uint8_t lastSubstream = 0xFF;
};

constexpr PackSelector kVideoPacks{0xE0};
constexpr PackSelector kAc3Packs{0xBD, 0x80, 0x87};
constexpr PackSelector kSubpicturePacks{0xBD, 0x20, 0x3F};

// The whole 2048-byte packs that carry a selected PES packet. A pack whose
// packet has a PTS gets the PTS as its start time (90 kHz ticks turned into
// 100-ns units) and is a sync point; the others carry no time.
std::vector<SourceSample> dvdPacks(const std::vector<uint8_t>& programStream, PackSelector selector);

// 90 kHz ticks to 100-ns units.
constexpr REFERENCE_TIME ptsToReferenceTime(uint64_t pts) { return static_cast<REFERENCE_TIME>(pts * 1000 / 9); }
