// The format fields of the audio a program stream may carry beside AC-3:
// an MPEG audio frame header and the header of a DVD LPCM packet, read for
// the media type the splitter offers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace splitter {

struct MpegAudioHeader {
    bool valid = false;
    bool mpeg1 = true;        // false for the lower rates of MPEG-2 (and 2.5)
    int layer = 2;            // 1, 2 or 3
    bool protection = false;  // the header's protection bit (set: no CRC)
    int bitRate = 0;          // bits per second
    int sampleRate = 48000;
    int mode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int modeExtension = 0;
    int emphasis = 0;
    int channels = 2;
};

// The frame header in the first four bytes; defaults (valid false) when
// they hold none.
MpegAudioHeader parseMpegAudioHeader(const uint8_t* data, size_t length);

struct LpcmHeader {
    bool valid = false;
    int bitsPerSample = 16;  // 16, 20 or 24
    int sampleRate = 48000;  // 48000 or 96000
    int channels = 2;
};

// LPCM's own three header bytes (after the substream's four).
LpcmHeader parseLpcmHeader(const uint8_t* data, size_t length);

}  // namespace splitter
