// MPEG audio payloads cut into whole frames: a program stream's packets
// split frames anywhere, and the platform's MPEG audio decoder under Wine
// decodes only samples that start with a frame. Each push hands on the
// frames it completes, the bytes of a frame still incomplete wait for the
// next push.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/mpeg2_splitter/core/audio_headers.h"

namespace splitter {

// The length of the frame whose header is at `data` (four bytes), 0 for no
// valid header or a free-format one.
size_t mpegAudioFrameBytes(const uint8_t* data, size_t length);

// 100 ns of sound in one frame of that header.
int64_t mpegAudioFrameDuration(const MpegAudioHeader& header);

class MpegAudioFramer {
public:
    // Whole frames, with the time of their first one when known.
    using Out = std::function<bool(const uint8_t* data, size_t length, bool hasTime, int64_t time)>;

    // The payload of one packet and its time stamp (of the first frame that
    // starts in it); false when `out` refused.
    bool push(const uint8_t* data, size_t length, bool hasTime, int64_t time, const Out& out);
    void reset() { pending_.clear(); }

private:
    std::vector<uint8_t> pending_;
};

}  // namespace splitter
