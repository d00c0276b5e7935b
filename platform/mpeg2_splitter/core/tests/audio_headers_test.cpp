/*
 * Table-driven checks of the MPEG audio and LPCM header parsers come first. Two DVD programs from
 * the media directory are then walked with scanStreams and nextUnit, checking the kind of stream
 * listed and the first packet's audio format. The last test feeds MpegAudioFramer a stream of four
 * layer II frames, cut into packets in several ways, and checks that each callback gets whole
 * frames with the right time.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mpeg2_splitter/core/audio_headers.h"
#include "platform/mpeg2_splitter/core/mpeg_audio_framer.h"
#include "platform/mpeg2_splitter/core/program_stream.h"

using namespace splitter;
using Bytes = std::vector<uint8_t>;

namespace {

// For rejected headers the expected fields are still compared, with bitRate 0, so the parser must
// fill the other fields even when it rejects a header.
struct MpegCase {
    const char* name;
    Bytes bytes;
    bool valid, mpeg1;
    int layer, bitRate, sampleRate, channels;
};

const MpegCase mpegCases[] = {
    {"MPEG-1 layer II 192k 48 kHz stereo", {0xFF, 0xFD, 0xA4, 0x04}, true, true, 2, 192000, 48000, 2},
    {"MPEG-1 layer III 128k 44.1 kHz joint", {0xFF, 0xFB, 0x90, 0x64}, true, true, 3, 128000, 44100, 2},
    {"MPEG-2 layer II 64k 24 kHz mono", {0xFF, 0xF5, 0x84, 0xC0}, true, false, 2, 64000, 24000, 1},
    {"MPEG-1 layer I 448k 32 kHz", {0xFF, 0xFF, 0xE8, 0x00}, true, true, 1, 448000, 32000, 2},
    {"no sync", {0xFF, 0x0D, 0xA4, 0x04}, false, true, 2, 0, 48000, 2},
    {"reserved rate index", {0xFF, 0xFD, 0xF4, 0x04}, false, true, 2, 0, 48000, 2},
    {"reserved version", {0xFF, 0xED, 0xA4, 0x04}, false, true, 2, 0, 48000, 2},
    {"cut short", {0xFF, 0xFD, 0xA4}, false, true, 2, 0, 48000, 2},
};

// SCOPED_TRACE puts the case name on any failure, since every case runs in one test.
TEST(MpegAudioHeader, FieldsOfTheFrameHeader) {
    for (const MpegCase& c : mpegCases) {
        SCOPED_TRACE(c.name);
        const MpegAudioHeader h = parseMpegAudioHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(h.valid, c.valid);
        EXPECT_EQ(h.mpeg1, c.mpeg1);
        EXPECT_EQ(h.layer, c.layer);
        EXPECT_EQ(h.bitRate, c.bitRate);
        EXPECT_EQ(h.sampleRate, c.sampleRate);
        EXPECT_EQ(h.channels, c.channels);
    }
}

// A rejected or short header is expected to report 16 bits, 48 kHz and two channels all the same.
TEST(LpcmHeader, SampleSizeRateAndChannels) {
    const struct {
        const char* name;
        Bytes bytes;
        bool valid;
        int bits, rate, channels;
    } cases[] = {
        {"16 bits 48 kHz stereo", {0x00, 0x01, 0x80}, true, 16, 48000, 2},
        {"24 bits 96 kHz six channels", {0x00, 0x95, 0x80}, true, 24, 96000, 6},
        {"reserved quantisation", {0x00, 0xC1, 0x80}, false, 16, 48000, 2},
        {"cut short", {0x00, 0x01}, false, 16, 48000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LpcmHeader h = parseLpcmHeader(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(h.valid, c.valid);
        EXPECT_EQ(h.bitsPerSample, c.bits);
        EXPECT_EQ(h.sampleRate, c.rate);
        EXPECT_EQ(h.channels, c.channels);
    }
}

// Returns an empty vector when the environment variable is unset or the file cannot be opened; the
// size assertions below then fail with a readable message.
Bytes readMedia(const std::string& name) {
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) return {};
    std::ifstream in(std::string(media) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// ffmpeg's DVD multiplex of MPEG-1 layer II and of LPCM: the streams are
// listed by kind, and the first packet's payload starts with the format the
// splitter offers (after LPCM's own header).
TEST(ProgramStreamAudio, MpegAudioAndLpcmStreamsOfFfmpegPrograms) {
    // The expected stream number, and whether it is looked for among MPEG audio streams or LPCM
    // substreams.
    const struct {
        const char* file;
        uint8_t stream;
        AudioKind kind;
    } cases[] = {{"player/mp2.vob", 0xC0, AudioKind::Mpeg}, {"player/lpcm.vob", 0xA0, AudioKind::Lpcm}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes file = readMedia(c.file);
        // ASSERT rather than EXPECT, since the rest of the case needs the file's bytes.
        ASSERT_GT(file.size(), 100000u) << "corpus file missing";
        StreamInventory inventory;
        scanStreams(file.data(), file.size(), inventory);
        EXPECT_TRUE(inventory.video);
        EXPECT_TRUE(inventory.ac3Substreams.empty());
        const std::vector<uint8_t>& list =
            c.kind == AudioKind::Mpeg ? inventory.mpegAudioStreams : inventory.lpcmSubstreams;
        EXPECT_EQ(list, std::vector<uint8_t>{c.stream});
        EXPECT_EQ(audioKindOf(c.stream), c.kind);
        // Walks the whole file unit by unit from its start and stops at the first packet of the
        // wanted stream.
        for (size_t pos = 0; pos < file.size();) {
            const Step step = nextUnit(file.data() + pos, file.size() - pos);
            // The whole file is in memory, so NeedMore here means a unit runs past the end of the
            // file.
            ASSERT_NE(step.status, StepStatus::NeedMore);
            if (step.status == StepStatus::Packet && step.packet.audioStream() == c.stream) {
                const uint8_t* payload = file.data() + pos + step.packet.payloadOffset;
                if (c.kind == AudioKind::Lpcm) {
                    // payloadOffset for LPCM points past its three header bytes, so the header is
                    // read just before the payload.
                    const LpcmHeader h = parseLpcmHeader(payload - kLpcmHeaderBytes, kLpcmHeaderBytes);
                    EXPECT_TRUE(h.valid);
                    EXPECT_EQ(h.bitsPerSample, 16);
                    EXPECT_EQ(h.sampleRate, 48000);
                    EXPECT_EQ(h.channels, 1);  // ffmpeg's sine source is mono
                } else {
                    // The splitter offers MPEG audio payloads unchanged, so the first packet must
                    // begin with a valid frame header.
                    const MpegAudioHeader h = parseMpegAudioHeader(payload, step.packet.payloadLength);
                    EXPECT_TRUE(h.valid);
                    EXPECT_EQ(h.layer, 2);
                    EXPECT_EQ(h.sampleRate, 48000);
                    EXPECT_EQ(h.bitRate, 192000);
                }
                break;
            }
            pos += step.consumed;
        }
    }
}

}  // namespace

namespace {

// MPEG-1 layer II at 192 kbit/s and 48 kHz: 576-byte frames of 24 ms.
Bytes layer2Frame(uint8_t fill) {
    // Each frame is filled with a different byte, so the four frames in the stream can be told
    // apart.
    Bytes frame(576, fill);
    frame[0] = 0xFF, frame[1] = 0xFD, frame[2] = 0xA4, frame[3] = 0x04;
    return frame;
}

// One framer callback: the bytes handed on and their time.
struct Out {
    size_t length;
    bool hasTime;
    int64_t time;
};

}  // namespace

// 576 bytes per frame, and 240000 units of 100 ns, which is 24 ms, per frame. Four frames make a
// 2304-byte stream.
TEST(MpegAudioFramer, HandsOnWholeFramesWithTheTimeOfTheFirst) {
    EXPECT_EQ(mpegAudioFrameBytes(layer2Frame(0).data(), 4), 576u);
    EXPECT_EQ(mpegAudioFrameDuration(parseMpegAudioHeader(layer2Frame(0).data(), 4)), 240000);
    Bytes stream;
    for (uint8_t i = 0; i < 4; ++i) {
        const Bytes f = layer2Frame(i);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // A byte range of the four-frame stream handed to push as one packet.
    struct Packet {
        size_t from, to;
        bool hasTime;
        int64_t time;  // of the first frame starting in the packet
    };
    const struct {
        const char* name;
        std::vector<Packet> packets;
        std::vector<Out> want;
    } cases[] = {
        {"a packet per frame", {{0, 576, true, 0}, {576, 1152, true, 240000}}, {{576, 1, 0}, {576, 1, 240000}}},
        // The second packet's time belongs to the frame starting at 1152; the
        // frame it completes started one frame earlier.
        {"frames split across packets",
         {{0, 700, true, 0}, {700, 2000, true, 480000}, {2000, 2304, false, 0}},
         {{576, 1, 0}, {1152, 1, 240000}, {576, 0, 0}}},
        {"garbage before the first header", {{500, 1152, true, 0}}, {{576, 1, 0}}},
    };
    // A new framer for each case, so bytes held from one case do not carry into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MpegAudioFramer framer;
        std::vector<Out> got;
        for (const Packet& p : c.packets)
            ASSERT_TRUE(framer.push(stream.data() + p.from, p.to - p.from, p.hasTime, p.time,
                                    [&](const uint8_t* data, size_t length, bool hasTime, int64_t time) {
                                        // Every piece starts with a frame header.
                                        EXPECT_EQ(data[0], 0xFF);
                                        // The framer must hand on nothing shorter than a frame.
                                        EXPECT_GT(mpegAudioFrameBytes(data, length), 0u);
                                        got.push_back({length, hasTime, time});
                                        return true;
                                    }));
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].length, c.want[i].length) << i;
            EXPECT_EQ(got[i].hasTime, c.want[i].hasTime) << i;
            // An unstamped piece's time is left unchecked.
            if (c.want[i].hasTime) {
                EXPECT_EQ(got[i].time, c.want[i].time) << i;
            }
        }
    }
}
