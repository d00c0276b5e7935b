/*
 * Checks the program-stream parser against hand-built bytes. nextUnit sorts one unit at a time
 * into a packet, skipped bytes or a request for more data. scanStreams and detectContainer
 * summarise a whole buffer, and ptsToReferenceTime and the sequence-header helpers convert values.
 * findSeekOffset and firstPtsAt search through a ReadAt callback. The helpers in the anonymous
 * namespace build pack headers and PES packets so that each expected offset can be counted by
 * hand. The corpus test reads real files from the directory named by QUINTARO_MEDIA and is skipped
 * when its first file is absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/mpeg2_splitter/core/program_stream.h"

using namespace splitter;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes packHeader(uint8_t stuffing = 0) {
    // The low three bits of the last header byte carry the stuffing count, so stuffing must stay
    // below 8; packHeader() is 14 bytes and packHeader(3) is 17.
    Bytes b = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, uint8_t(0xF8 | stuffing)};
    b.insert(b.end(), stuffing, 0xFF);
    return b;
}

// Writes a 33-bit PTS in the five-byte PES form: bits 32..30 go into bits 3..1 of the first byte
// under the 0x2 high nibble, then bits 29..15 and 14..0 fill two byte pairs whose low bits are
// marker ones. For 0x1FFFFFFFF the first byte is 0x2F and the other four are 0xFF.
void putPts(Bytes& b, int64_t pts) {
    b.push_back(uint8_t(0x21 | ((pts >> 29) & 0x0E)));
    b.push_back(uint8_t(pts >> 22));
    b.push_back(uint8_t(0x01 | ((pts >> 14) & 0xFE)));
    b.push_back(uint8_t(pts >> 7));
    b.push_back(uint8_t(0x01 | ((pts << 1) & 0xFE)));
}

// A PES packet; `prefix` goes before the payload (the AC-3 substream header).
Bytes pes(uint8_t id, const Bytes& payload, int64_t pts = -1, const Bytes& prefix = {}) {
    // The optional-header bytes are the leading 0x80, a flags byte that is 0x80 only when a PTS
    // follows, and the count of header bytes after it (5 for the PTS, else 0).
    Bytes header = {0x80, uint8_t(pts >= 0 ? 0x80 : 0), uint8_t(pts >= 0 ? 5 : 0)};
    if (pts >= 0) putPts(header, pts);
    // The length field counts everything after the six-byte start and length prefix. A 5-byte
    // payload with no PTS gives 3 + 5 = 8, a 14-byte packet whose payload starts at 9. With a PTS
    // it is 13, a 19-byte packet with the payload at 14.
    const size_t length = header.size() + prefix.size() + payload.size();
    Bytes b = {0, 0, 1, id, uint8_t(length >> 8), uint8_t(length)};
    for (const Bytes* part : {static_cast<const Bytes*>(&header), &prefix, &payload})
        for (uint8_t byte : *part) b.push_back(byte);
    return b;
}

// Private stream 1 with the four-byte substream header in front: with a PTS and 5 payload bytes
// that is 6 + 8 + 4 + 5 = 23 bytes, payload at 18.
Bytes ac3Pes(uint8_t substream, const Bytes& payload, int64_t pts = -1) {
    return pes(kPrivateStream1, payload, pts, {substream, 1, 0, 1});
}

Bytes firstBytes(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + n); }

Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Returns an empty vector when QUINTARO_MEDIA is unset or the file cannot be opened, which the
// corpus test uses to skip.
Bytes readMedia(const std::string& name) {
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) return {};
    std::ifstream in(std::string(media) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ProgramStreamUnits, TableOfUnits) {
    struct Case {
        const char* name;
        Bytes data;
        StepStatus status;
        size_t consumed;
        uint8_t streamId;
        size_t payloadOffset;
        size_t payloadLength;
        bool hasPts;
        int64_t pts;
    };
    const Bytes payload = {1, 2, 3, 4, 5};
    // Each row gives the bytes, the expected status and consumed count and, for packets only,
    // where the payload lies and its stamp. Skipped units are consumed whole where their length
    // can be read: a PES whose header overruns its length goes as all 10 bytes. A zero-length PES
    // loses only its 4-byte start code, and leading garbage only the 3 bytes before the next start
    // code. A unit cut short consumes nothing.
    const Case cases[] = {
        {"pack header", packHeader(), StepStatus::Skipped, 14, 0, 0, 0, false, 0},
        {"pack header with stuffing", packHeader(3), StepStatus::Skipped, 17, 0, 0, 0, false, 0},
        {"pack header cut", firstBytes(packHeader(), 10), StepStatus::NeedMore, 0, 0, 0, 0, false, 0},
        {"MPEG-1 pack header",
         {0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1},
         StepStatus::Skipped,
         12,
         0,
         0,
         0,
         false,
         0},
        {"system header", {0, 0, 1, 0xBB, 0, 2, 0xAA, 0xBB}, StepStatus::Skipped, 8, 0, 0, 0, false, 0},
        {"padding", {0, 0, 1, 0xBE, 0, 3, 0xFF, 0xFF, 0xFF}, StepStatus::Skipped, 9, 0, 0, 0, false, 0},
        {"program end", {0, 0, 1, 0xB9}, StepStatus::Skipped, 4, 0, 0, 0, false, 0},
        {"garbage before a start code", {7, 7, 7, 0, 0, 1, 0xBA}, StepStatus::Skipped, 3, 0, 0, 0, false, 0},
        {"video without PTS", pes(0xE0, payload), StepStatus::Packet, 14, 0xE0, 9, 5, false, 0},
        {"video with PTS", pes(0xE0, payload, 0x1FFFFFFFF), StepStatus::Packet, 19, 0xE0, 14, 5, true, 0x1FFFFFFFF},
        {"AC-3 substream 0x81", ac3Pes(0x81, payload, 90000), StepStatus::Packet, 23, 0xBD, 18, 5, true, 90000},
        {"LPCM substream 0xA0 after its own header", pes(0xBD, payload, 0, {0xA0, 1, 0, 1, 0, 0x01, 0x80}),
         StepStatus::Packet, 26, 0xBD, 21, 5, true, 0},
        {"LPCM without its own header", pes(0xBD, {0xA0, 1, 0, 1, 0}), StepStatus::Skipped, 14, 0, 0, 0, false, 0},
        {"MPEG audio stream 0xC1", pes(0xC1, payload, 3000), StepStatus::Packet, 19, 0xC1, 14, 5, true, 3000},
        {"subpicture substream skipped", pes(0xBD, payload, 0, {0x20}), StepStatus::Skipped, 20, 0, 0, 0, false, 0},
        {"AC-3 without its substream header", pes(0xBD, {0x80, 1}), StepStatus::Skipped, 11, 0, 0, 0, false, 0},
        {"PES cut short", firstBytes(pes(0xE0, payload), 13), StepStatus::NeedMore, 0, 0, 0, 0, false, 0},
        {"header longer than the packet",
         {0, 0, 1, 0xE0, 0, 4, 0x80, 0x80, 20, 0},
         StepStatus::Skipped,
         10,
         0,
         0,
         0,
         false,
         0},
        {"zero-length packet", {0, 0, 1, 0xE0, 0, 0, 0x80}, StepStatus::Skipped, 4, 0, 0, 0, false, 0},
        {"MPEG-1 PES header skipped", {0, 0, 1, 0xE0, 0, 3, 0x0F, 1, 2}, StepStatus::Skipped, 9, 0, 0, 0, false, 0},
        {"three bytes", {0, 0, 1}, StepStatus::NeedMore, 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Step step = nextUnit(c.data.data(), c.data.size());
        EXPECT_EQ(step.status, c.status);
        EXPECT_EQ(step.consumed, c.consumed);
        // Whatever the status, nextUnit never claims bytes past the end of what it was given.
        EXPECT_LE(step.consumed, c.data.size());
        // Only packets carry payload fields, so the remaining checks stop here for the other
        // statuses.
        if (c.status != StepStatus::Packet) continue;
        EXPECT_EQ(step.packet.streamId, c.streamId);
        EXPECT_EQ(step.packet.payloadOffset, c.payloadOffset);
        EXPECT_EQ(step.packet.payloadLength, c.payloadLength);
        EXPECT_EQ(step.packet.hasPts, c.hasPts);
        EXPECT_EQ(step.packet.pts, c.pts);
        // Every packet row uses the same five-byte payload, so the slice at the reported offset
        // must equal it exactly.
        EXPECT_EQ(Bytes(c.data.begin() + step.packet.payloadOffset,
                        c.data.begin() + step.packet.payloadOffset + step.packet.payloadLength),
                  payload);
    }
}

TEST(ProgramStreamUnits, EveryCutOfAStreamStaysInsideItsBytes) {
    // Mixes stuffing, stamped video, two AC-3 substreams, two garbage bytes and an unstamped
    // packet, so every kind of unit gets cut at every byte.
    const Bytes stream = join({packHeader(2), pes(0xE0, Bytes(40, 9), 3600), ac3Pes(0x80, Bytes(30, 7), 3000),
                               Bytes{1, 2}, packHeader(), ac3Pes(0x82, Bytes(10, 5))});
    // Each cut hands nextUnit only a prefix of the stream, as a reader that has not yet got the
    // rest would.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        size_t pos = 0;
        while (pos < cut) {
            const Step step = nextUnit(stream.data() + pos, cut - pos);
            if (step.status == StepStatus::NeedMore) break;
            // Any status other than NeedMore must advance, or this walk would never end.
            ASSERT_GT(step.consumed, 0u);
            ASSERT_LE(pos + step.consumed, cut);
            if (step.status == StepStatus::Packet) {
                ASSERT_LE(step.packet.payloadOffset + step.packet.payloadLength, step.consumed);
            }
            pos += step.consumed;
        }
    }
}

TEST(ProgramStreamDiscovery, StreamsInOrderOfAppearanceWithPtsRange) {
    const Bytes stream =
        join({packHeader(), ac3Pes(0x82, {1}, 5000), pes(0xE0, {1}, 3600), packHeader(), ac3Pes(0x80, {1}, 9000),
              ac3Pes(0x82, {1}, 2000), pes(0xBD, {1}, 1, {0x20}), pes(0xC0, {1}, 1)});
    StreamInventory inventory;
    // Substream 0x82 shows up twice but is listed once, in the order first seen. firstPts is the
    // smallest stamp counted (2000, though 5000 came first) and lastPts the largest.
    scanStreams(stream.data(), stream.size(), inventory);
    EXPECT_TRUE(inventory.video);
    EXPECT_EQ(inventory.ac3Substreams, (std::vector<uint8_t>{0x82, 0x80}));
    EXPECT_TRUE(inventory.hasPts);
    EXPECT_EQ(inventory.firstPts, 2000);  // subpictures and MPEG audio do not count
    EXPECT_EQ(inventory.lastPts, 9000);

    // A lone pack header holds no packet, so nothing is found and hasPts stays false.
    StreamInventory none;
    scanStreams(packHeader().data(), packHeader().size(), none);
    EXPECT_FALSE(none.video);
    EXPECT_TRUE(none.ac3Substreams.empty());
    EXPECT_FALSE(none.hasPts);
}

TEST(ProgramStreamDiscovery, ContainerByFirstStartCode) {
    const struct {
        const char* name;
        Bytes data;
        Container container;
    } cases[] = {
        {"MPEG-2 pack", packHeader(), Container::ProgramStream},
        {"MPEG-1 pack", {0, 0, 1, 0xBA, 0x21, 0, 1}, Container::Unknown},
        {"sequence header after zeros", {0, 0, 0, 0, 1, 0xB3, 0x16, 0}, Container::VideoElementary},
        {"picture start", {0, 0, 1, 0x00, 0, 0}, Container::Unknown},
        {"RIFF", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, Container::Unknown},
        {"empty", {}, Container::Unknown},
    };
    // Only an MPEG-2 pack start gives ProgramStream, and only a sequence header start gives
    // VideoElementary, even after leading zero bytes. An MPEG-1 pack, a picture start, other
    // formats and empty input are Unknown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectContainer(c.data.data(), c.data.size()), c.container);
    }
}

TEST(ProgramStreamTime, RelativeTimesAcrossTheWrap) {
    const struct {
        int64_t pts, origin, expected;
    } cases[] = {
        {90000, 90000, 0},
        {180000, 90000, 10000000},
        {3, 0, 333},
        {87000, 90000, -333333},                     // a little before the origin
        {1000, (int64_t(1) << 33) - 8000, 1000000},  // after the 33-bit wrap
    };
    // Results are in 100-ns units, where 90000 ticks make 10,000,000. 3 ticks give 333 after
    // truncation, and 3000 ticks before the origin give -333333. With the origin 8000 ticks below
    // 2^33, a stamp of 1000 is 9000 ticks later (0.1 s) once the difference is taken modulo 2^33.
    for (const auto& c : cases) EXPECT_EQ(ptsToReferenceTime(c.pts, c.origin), c.expected) << c.pts;
}

TEST(ProgramStreamVideo, SequenceHeaderFields) {
    // 720x576, 4:3, 25 fps, 9.8 Mbit/s (24500 units of 400).
    const Bytes header = {0, 0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x23, 0x17, 0xED, 0x20, 0, 0};
    SequenceInfo info;
    // The header begins after an extra zero byte, which the parser accepts ahead of the start
    // code.
    ASSERT_TRUE(parseSequenceHeader(header.data(), header.size(), info));
    EXPECT_EQ(info.width, 720);
    EXPECT_EQ(info.height, 576);
    EXPECT_EQ(info.aspectCode, 2);
    EXPECT_EQ(info.frameRateCode, 3);
    EXPECT_EQ(info.bitRate, 24500 * 400);
    // Frame-rate code 3 gives 400000 units, 1/25 s; codes outside the table (0 and 9 here) give 0.
    EXPECT_EQ(frameDuration(info.frameRateCode), 400000);
    EXPECT_FALSE(parseSequenceHeader(header.data(), 12, info));  // cut before the bit rate ends
    EXPECT_EQ(frameDuration(0), 0);
    EXPECT_EQ(frameDuration(9), 0);
}

TEST(ProgramStreamCorpus, TwoAudioStreamsAndTheVideoOfAnFfmpegVob) {
    const Bytes vob = readMedia("two_audio.vob");
    // Without the corpus file the test is skipped rather than failed.
    if (vob.empty()) GTEST_SKIP() << "corpus not made";
    ASSERT_EQ(detectContainer(vob.data(), vob.size()), Container::ProgramStream);
    StreamInventory inventory;
    scanStreams(vob.data(), vob.size(), inventory);
    EXPECT_TRUE(inventory.video);
    EXPECT_EQ(inventory.ac3Substreams, (std::vector<uint8_t>{0x80, 0x81}));
    // Three seconds of 25 fps video: the last stamp is about 2.9 s after the first.
    const int64_t span = ptsToReferenceTime(inventory.lastPts, inventory.firstPts);
    EXPECT_GT(span, 27000000);
    EXPECT_LT(span, 31000000);

    // The video payloads joined are ffmpeg's own demultiplexed stream.
    const Bytes m2v = readMedia("dvd_program.video.m2v");
    const Bytes program = readMedia("dvd_program.vob");
    // Unlike the first file, this one must exist once the corpus is present.
    ASSERT_FALSE(program.empty());
    Bytes joined;
    // Walks the whole file unit by unit, appending each video payload; a NeedMore at the tail ends
    // the walk.
    for (size_t pos = 0; pos < program.size();) {
        const Step step = nextUnit(program.data() + pos, program.size() - pos);
        if (step.status == StepStatus::NeedMore) break;
        if (step.status == StepStatus::Packet && step.packet.streamId == kVideoStreamId)
            joined.insert(joined.end(), program.begin() + pos + step.packet.payloadOffset,
                          program.begin() + pos + step.packet.payloadOffset + step.packet.payloadLength);
        pos += step.consumed;
    }
    EXPECT_TRUE(joined == m2v) << joined.size() << " vs " << m2v.size();
}

TEST(ProgramStreamSeek, BisectionLandsJustBeforeTheTarget) {
    // 100 packs of 2048 bytes, pack n holding a video packet stamped n * 0.1 s
    // after an origin of 1 s.
    Bytes stream;
    for (int n = 0; n < 100; ++n) {
        Bytes pack = join({packHeader(), pes(0xE0, Bytes(100, 1), 90000 + n * 9000)});
        // Each pack header is 14 bytes and the stamped video PES 114, so 128 bytes. A padding
        // packet of 6 + 1914 bytes fills each pack to 2048.
        const size_t padding = 2048 - pack.size() - 6;
        Bytes pad = {0, 0, 1, 0xBE, uint8_t(padding >> 8), uint8_t(padding)};
        pad.resize(6 + padding, 0xFF);
        stream.insert(stream.end(), pack.begin(), pack.end());
        stream.insert(stream.end(), pad.begin(), pad.end());
    }
    ASSERT_EQ(stream.size(), 204800u);
    // Serves reads from the in-memory stream, returning fewer bytes at the tail and 0 past its
    // end.
    const ReadAt read = [&](uint64_t offset, uint8_t* buffer, size_t length) -> size_t {
        if (offset >= stream.size()) return 0;
        const size_t n = std::min<size_t>(length, stream.size() - offset);
        std::copy(stream.begin() + offset, stream.begin() + offset + n, buffer);
        return n;
    };
    const struct {
        int64_t target;
        uint64_t offset;
    } cases[] = {
        {0, 0},
        {-5, 0},
        {3500000, 3 * 2048},     // 0.35 s: pack 3 (0.3 s) is the last one before it
        {5000000, 4 * 2048},     // exactly on pack 5: the one before it
        {990000000, 99 * 2048},  // past the end: the last pack
    };
    // Targets are in 100-ns units from the origin of 90000 ticks. The answer is the start of the
    // last pack stamped strictly before the target. It is clamped to the first pack for targets at
    // or before 0, and to the last pack for targets past the end.
    for (const auto& c : cases) EXPECT_EQ(findSeekOffset(read, stream.size(), 90000, c.target), c.offset) << c.target;
    int64_t pts;
    // From inside pack 7 the search starts at the next pack header and reports pack 8's stamp;
    // from the end there is no stamp and it returns false.
    EXPECT_TRUE(firstPtsAt(read, 2048 * 7 + 100, pts));  // from the middle of a pack: the next pack
    EXPECT_EQ(pts, 90000 + 8 * 9000);
    EXPECT_FALSE(firstPtsAt(read, stream.size(), pts));
}
