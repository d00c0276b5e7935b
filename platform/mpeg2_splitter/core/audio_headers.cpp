/*
 * Reads the format fields of an MPEG audio frame header and of a DVD LPCM header from raw bytes.
 * Each parser returns its default-constructed header, with valid false, when the bytes are
 * missing, too short or hold a refused value, so callers test valid before trusting any other
 * field.
 */
#include "platform/mpeg2_splitter/core/audio_headers.h"

namespace splitter {

MpegAudioHeader parseMpegAudioHeader(const uint8_t* data, size_t length) {
    MpegAudioHeader header;
    // The 11-bit sync is all of byte 0 and the top three bits of byte 1; a null pointer or fewer
    // than four bytes also yield the invalid default.
    if (!data || length < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return header;
    const int version = (data[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layerBits = (data[1] >> 1) & 3;
    const int rateIndex = data[2] >> 4, frequencyIndex = (data[2] >> 2) & 3;
    // Refused: version 1, layer bits 0, bit-rate index 15 and frequency index 3; index 0 passes
    // and gives bitRate 0.
    if (version == 1 || layerBits == 0 || rateIndex == 15 || frequencyIndex == 3) return header;
    // kilobits per second by [MPEG-1 or not][layer - 1][index]
    static const short rates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                           {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                           {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                          {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static const int frequencies[3] = {44100, 48000, 32000};
    header.valid = true;
    header.mpeg1 = version == 3;
    // Layer bits count downward: byte 1 of 0xFB gives version 3 (MPEG-1) and layer bits 1, so
    // layer 3.
    header.layer = 4 - layerBits;
    header.protection = (data[1] & 1) != 0;
    header.bitRate = rates[header.mpeg1 ? 0 : 1][header.layer - 1][rateIndex] * 1000;
    // Halved for MPEG-2 and quartered for 2.5: frequency index 1 with version 2 gives 48000 / 2 =
    // 24000.
    header.sampleRate = frequencies[frequencyIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
    header.mode = data[3] >> 6;
    header.modeExtension = (data[3] >> 4) & 3;
    header.emphasis = data[3] & 3;
    header.channels = header.mode == 3 ? 1 : 2;
    return header;
}

LpcmHeader parseLpcmHeader(const uint8_t* data, size_t length) {
    LpcmHeader header;
    if (!data || length < 3) return header;
    const int quantisation = data[1] >> 6, frequency = (data[1] >> 4) & 3;
    // Quantisation 3 and frequency codes 2 and 3 are refused; quantisation 0, 1 and 2 give 16, 20
    // and 24 bits.
    if (quantisation == 3 || frequency > 1) return header;
    header.valid = true;
    header.bitsPerSample = 16 + 4 * quantisation;
    header.sampleRate = frequency ? 96000 : 48000;
    // The low three bits hold channels minus one, so 1 to 8.
    header.channels = (data[1] & 7) + 1;
    return header;
}

}  // namespace splitter
