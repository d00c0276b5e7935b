// Walking an MPEG-2 program stream (DVD .VOB, ffmpeg's "dvd"/"vob" output)
// packet by packet. The decoder filters' own pack readers take one 2048-byte
// DVD pack per sample and look for a single PES packet near its start; the
// splitter reads a byte stream of packs of any size, every packet in them,
// with their stream ids and time stamps, so it has its own walker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace splitter {

constexpr uint8_t kVideoStreamId = 0xE0;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kFirstAc3Substream = 0x80;
constexpr uint8_t kLastAc3Substream = 0x87;
constexpr uint8_t kFirstLpcmSubstream = 0xA0;
constexpr uint8_t kLastLpcmSubstream = 0xA7;
constexpr uint8_t kFirstMpegAudioStream = 0xC0;
constexpr uint8_t kLastMpegAudioStream = 0xDF;
// A DVD LPCM packet's payload starts after the substream's four-byte header
// and its own three: emphasis and frame number; sample size, rate and
// channels; dynamic range.
constexpr size_t kLpcmHeaderBytes = 3;

enum class StepStatus {
    Packet,    // a PES packet of an elementary stream: see `packet`
    Skipped,   // pack header, system header, padding, or bytes before a start code
    NeedMore,  // the unit at the front is longer than the bytes given
};

struct PesPacket {
    uint8_t streamId = 0;
    uint8_t substream = 0;     // private stream 1 only: the payload's first byte
    size_t payloadOffset = 0;  // AC-3 and LPCM substreams: after their headers
    size_t payloadLength = 0;
    bool hasPts = false;
    int64_t pts = 0;  // 90 kHz, 33 bits
    bool isVideo() const { return (streamId & 0xF0) == 0xE0; }
    bool isAc3() const {
        return streamId == kPrivateStream1 && substream >= kFirstAc3Substream && substream <= kLastAc3Substream;
    }
    bool isLpcm() const {
        return streamId == kPrivateStream1 && substream >= kFirstLpcmSubstream && substream <= kLastLpcmSubstream;
    }
    bool isMpegAudio() const { return streamId >= kFirstMpegAudioStream && streamId <= kLastMpegAudioStream; }
    // One number for every audio stream, the ranges apart: the substream of
    // private stream 1 (AC-3 0x80-0x87, LPCM 0xA0-0xA7), the stream id of
    // MPEG audio (0xC0-0xDF); 0 for anything else.
    uint8_t audioStream() const {
        if (isAc3() || isLpcm()) return substream;
        return isMpegAudio() ? streamId : 0;
    }
};

enum class AudioKind { None, Ac3, Mpeg, Lpcm };

// The kind of an audio stream number as audioStream() gives it.
AudioKind audioKindOf(uint8_t audioStream);

struct Step {
    StepStatus status = StepStatus::NeedMore;
    size_t consumed = 0;  // bytes to drop from the front before the next step
    PesPacket packet;
};

// One unit from the front of `data`. Never reads past `length`; a packet
// whose header does not fit its own length is skipped whole.
Step nextUnit(const uint8_t* data, size_t length);

enum class Container { Unknown, ProgramStream, VideoElementary };

// By the first start code: an MPEG-2 pack header or a sequence header.
Container detectContainer(const uint8_t* data, size_t length);

struct StreamInventory {
    bool video = false;
    std::vector<uint8_t> ac3Substreams;  // in order of first appearance
    std::vector<uint8_t> mpegAudioStreams;
    std::vector<uint8_t> lpcmSubstreams;
    bool hasPts = false;
    int64_t firstPts = 0;  // smallest video or AC-3 time stamp seen
    int64_t lastPts = 0;   // largest
};

// Adds what the walked bytes hold to `inventory`.
void scanStreams(const uint8_t* data, size_t length, StreamInventory& inventory);

// 90 kHz to 100 ns, relative to `origin`, across the 33-bit wrap.
int64_t ptsToReferenceTime(int64_t pts, int64_t origin);

// The first sequence header start code at or after `from`, or `length`.
size_t findSequenceHeader(const uint8_t* data, size_t length, size_t from = 0);

struct SequenceInfo {
    int width = 0;
    int height = 0;
    int aspectCode = 0;     // 1 square, 2 4:3, 3 16:9, 4 2.21:1
    int frameRateCode = 0;  // 1..8
    int64_t bitRate = 0;    // bits per second
};

// The first sequence header in `data`, false without a complete one.
bool parseSequenceHeader(const uint8_t* data, size_t length, SequenceInfo& info);

// 100 ns per frame for a frame-rate code, 0 for a code out of range.
int64_t frameDuration(int frameRateCode);

}  // namespace splitter

#include <functional>

namespace splitter {

// Reads up to `length` bytes at `offset` into `buffer`; returns the count.
using ReadAt = std::function<size_t(uint64_t offset, uint8_t* buffer, size_t length)>;

// The first time stamp of a video or AC-3 packet in the bytes from `offset`
// on (the walk starts at the first pack header there); false without one.
bool firstPtsAt(const ReadAt& read, uint64_t offset, int64_t& pts);

// A byte offset from which the stream's time stamps (relative to `origin`,
// 100 ns) start at or a little before `target`: bisection over 2048-byte
// packs, never past `fileLength`. 0 for a target at or before the start.
uint64_t findSeekOffset(const ReadAt& read, uint64_t fileLength, int64_t origin, int64_t target);

}  // namespace splitter
