/*
 * Tests walkStream, which reads a file through a ReadAt callback into a ReadWindow and splits it
 * into program-stream units or elementary chunks. It feeds the chosen stream's payloads to a
 * SampleAssembler and consults its WalkHooks for stops, the audio stream to take and idle reports.
 * The File, Sink and Walker fakes record what is read, which samples leave and with which stamps,
 * and can cut reads short, refuse buffers or stop after a count. The cases check that samples do
 * not depend on read size, that times follow the plan's origin and segment, and that a refusal or
 * stop ends reading early.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/mpeg2_splitter/core/stream_walk.h"

using namespace splitter;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes packHeader() { return {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8}; }

Bytes pes(uint8_t id, const Bytes& payload, int64_t pts = -1, const Bytes& prefix = {}) {
    // The length bytes start as 0 and are set at the end from the finished size minus the six-byte
    // prefix.
    Bytes b = {0, 0, 1, id, 0, 0, 0x80, uint8_t(pts >= 0 ? 0x80 : 0), uint8_t(pts >= 0 ? 5 : 0)};
    if (pts >= 0) {
        for (uint8_t byte :
             {uint8_t(0x21 | ((pts >> 29) & 0x0E)), uint8_t(pts >> 22), uint8_t(0x01 | ((pts >> 14) & 0xFE)),
              uint8_t(pts >> 7), uint8_t(0x01 | ((pts << 1) & 0xFE))})
            b.push_back(byte);
    }
    b.insert(b.end(), prefix.begin(), prefix.end());
    b.insert(b.end(), payload.begin(), payload.end());
    b[4] = uint8_t((b.size() - 6) >> 8);
    b[5] = uint8_t(b.size() - 6);
    return b;
}

Bytes video(const Bytes& payload, int64_t pts = -1) { return pes(kVideoStreamId, payload, pts); }
Bytes ac3(uint8_t substream, const Bytes& payload, int64_t pts = -1) {
    return pes(kPrivateStream1, payload, pts, {substream, 1, 0, 1});
}

Bytes filled(size_t count, uint8_t value) { return Bytes(count, value); }
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The file, read at most `maxRead` bytes at a time.
struct File {
    Bytes bytes;
    size_t maxRead;
    uint64_t readUpTo = 0;
    ReadAt reader() {
        return [this](uint64_t offset, uint8_t* buffer, size_t length) -> size_t {
            if (offset >= bytes.size()) return 0;
            // Each read brings at most maxRead bytes, so the same file can be walked with one-byte
            // or seven-byte reads.
            const size_t n = std::min({length, maxRead, bytes.size() - size_t(offset)});
            std::memcpy(buffer, bytes.data() + offset, n);
            // Furthest byte read, used to show that a stopped walk did not read on.
            readUpTo = std::max<uint64_t>(readUpTo, offset + n);
            return n;
        };
    }
};

struct Sample {
    Bytes bytes;
    std::string text;  // [length, @time, first, stream]
};

// Records the samples; refuses a take or a send after so many.
class Sink : public BufferSink {
public:
    bool take(uint8_t*& data, size_t& capacity) override {
        // With takesLeft at 3, three takes succeed and the fourth fails; a negative count never
        // reaches 0.
        if (takesLeft-- == 0) return false;
        buffer_.assign(4096, 0);
        data = buffer_.data();
        capacity = buffer_.size();
        held = true;
        return true;
    }
    bool send(size_t length, bool hasTime, int64_t time, bool discontinuity) override {
        held = false;
        samples.push_back({Bytes(buffer_.begin(), buffer_.begin() + long(length)),
                           "[" + std::to_string(length) + (hasTime ? " @" + std::to_string(time) : "") +
                               (discontinuity ? " first" : "") + (stream ? " s" + std::to_string(stream) : "") + "]"});
        // With sendsLeft at 3, the first three sends return true and the fourth is recorded but
        // refused.
        return sendsLeft-- != 0;
    }
    void drop() override { held = false; }

    std::string text() const {
        std::string all;
        for (const Sample& s : samples) all += s.text;
        return all;
    }
    Bytes all() const {
        Bytes b;
        for (const Sample& s : samples) b.insert(b.end(), s.bytes.begin(), s.bytes.end());
        return b;
    }

    std::vector<Sample> samples;
    int takesLeft = -1;  // negative: never refuses
    int sendsLeft = -1;
    // Stream last named through fillFrom, shown as s and its number in each sample's text.
    uint8_t stream = 0;
    bool held = false;

private:
    Bytes buffer_;
};

// The audio stream switches after so many asks; a stop after so many passes,
// for good.
struct Walker : WalkHooks {
    explicit Walker(Sink& s, std::vector<uint8_t> streams = {}) : sink(s), audio(std::move(streams)) {}
    Sink& sink;
    std::vector<uint8_t> audio;  // the stream asked for at each ask, the last one from then on
    int stopAfter = -1;
    unsigned longestIdle = 0;
    size_t asks = 0;

    // Returns true once stopAfter has counted down to 0, and from then on; -1 never stops.
    bool stopping() {
        if (stopAfter == 0) return true;
        if (stopAfter > 0) --stopAfter;
        return false;
    }
    // Each ask takes the next entry, staying on the last; with no list the answer is 0.
    uint8_t audioStream() { return audio.empty() ? 0 : audio[std::min(asks++, audio.size() - 1)]; }
    void fillFrom(uint8_t stream) { sink.stream = stream; }
    void idle(unsigned passes) { longestIdle = std::max(longestIdle, passes); }
};

// A window that needs many refills, its threshold above the largest unit.
ReadWindow smallWindow() { return ReadWindow(512, 400); }

// Pack, video stamped at 1 s, AC-3, video unstamped; pack, video of junk
// then a sequence header; video stamped at 3 s, video unstamped.
Bytes twoPacks(size_t& secondPack) {
    // The first pack's video is 100 stamped bytes and then 50 unstamped ones, and its AC-3 packet
    // is left out of a video walk. In the second pack, 31 unstamped bytes (7 junk, 4 of start
    // code, 20) join the same sample for 100 + 50 + 31 = 181. Then the 30-byte packet stamped at 3
    // s opens a sample that the last 9 bytes join, 39 in all.
    const Bytes first =
        join({packHeader(), video(filled(100, 0xA1), 90000), ac3(0x80, filled(40, 0xC1)), video(filled(50, 0xA2))});
    secondPack = first.size();
    return join({first, packHeader(), video(join({filled(7, 0xEE), {0, 0, 1, 0xB3}, filled(20, 0xA3)})),
                 video(filled(30, 0xA4), 3 * 90000), video(filled(9, 0xA5))});
}

TEST(StreamWalk, VideoOfAProgramStreamAlikeForEveryReadSize) {
    struct Case {
        const char* name;
        size_t maxRead;
        bool fromSecondPack;
        int64_t segmentStart;
        int64_t segmentStop;
        const char* samples;
    };
    // Stamps of 90000 and 270000 ticks from an origin of 0 become 10,000,000 and 30,000,000, and a
    // segment start of 10,000,000 is subtracted from both. A stop of 20,000,000 ends the walk at
    // the 3 s stamp, still returning true with the first sample sent. Starting at the second pack,
    // the 7 junk bytes are dropped and the unstamped sample starts at the sequence header, 4 + 20
    // = 24 bytes.
    const Case cases[] = {
        {"whole reads", 1 << 20, false, 0, 0, "[181 @10000000 first][39 @30000000]"},
        {"one-byte reads", 1, false, 0, 0, "[181 @10000000 first][39 @30000000]"},
        {"seven-byte reads", 7, false, 0, 0, "[181 @10000000 first][39 @30000000]"},
        {"times from the segment's start", 7, false, 10000000, 0, "[181 @0 first][39 @20000000]"},
        {"a time past the segment's stop ends it", 7, false, 0, 20000000, "[181 @10000000 first]"},
        {"from the middle, at the sequence header", 7, true, 0, 0, "[24 first][39 @30000000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t secondPack = 0;
        File file{twoPacks(secondPack), c.maxRead};
        Sink sink;
        Walker walker(sink);
        WalkPlan plan;
        plan.origin = 0;
        plan.segmentStart = c.segmentStart;
        plan.segmentStop = c.segmentStop;
        plan.position = c.fromSecondPack ? secondPack : 0;
        ReadWindow window = smallWindow();
        SampleAssembler assembler(sink, 4096);
        EXPECT_TRUE(walkStream(plan, file.reader(), window, assembler, walker));
        EXPECT_EQ(sink.text(), c.samples);
        EXPECT_FALSE(sink.held);
        EXPECT_LT(walker.longestIdle, 2u);
        if (c.fromSecondPack) {
            const Bytes& first = sink.samples.at(0).bytes;
            EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), Bytes({0, 0, 1, 0xB3}));
        }
    }
}

TEST(StreamWalk, AudioOfTheChosenStreamAndASampleBreakAtASwitch) {
    File file{join({packHeader(), ac3(0x80, filled(40, 0xC1), 9000), ac3(0x81, filled(30, 0xD1), 9000),
                    video(filled(20, 0xA1)), ac3(0x80, filled(10, 0xC2)), ac3(0x81, filled(12, 0xD2))}),
              5};
    Sink sink;
    // Asked at the start and for the first packet: 0x80; from then on 0x81.
    Walker walker(sink, {0x80, 0x80, 0x81});
    WalkPlan plan;
    plan.video = false;
    ReadWindow window = smallWindow();
    SampleAssembler assembler(sink, 4096);
    EXPECT_TRUE(walkStream(plan, file.reader(), window, assembler, walker));
    // 9000 ticks is 1,000,000 units, and 0x80 and 0x81 show as 128 and 129. The switch sends the
    // 40-byte 0x80 sample. The two 0x81 packets of 30 and 12 bytes then join one sample, while the
    // video and the later 0x80 packet are left out.
    EXPECT_EQ(sink.text(), "[40 @1000000 first s128][42 @1000000 s129]");
    EXPECT_EQ(sink.samples.at(1).bytes, join({filled(30, 0xD1), filled(12, 0xD2)}));
}

TEST(StreamWalk, ARefusedBufferOrAStopEndsTheWalkAndItsReading) {
    Bytes bytes = packHeader();
    // 200 video packets, each stamped 0.1 s after the one before, so every packet makes a sample
    // of its own.
    for (int i = 0; i < 200; ++i) bytes = join({bytes, video(filled(60, uint8_t(i)), 9000 * i)});
    struct Case {
        const char* name;
        int takesLeft;
        int sendsLeft;
        int stopAfter;
        size_t samples;
    };
    // Three allowed takes give three samples. Three allowed sends give a fourth sample that is
    // recorded though refused. A stop after five passes gives three.
    const Case cases[] = {
        {"a refused buffer", 3, -1, -1, 3},
        {"a refused send", -1, 3, -1, 4},
        {"a stop", -1, -1, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file{bytes, 1 << 20};
        Sink sink;
        sink.takesLeft = c.takesLeft;
        sink.sendsLeft = c.sendsLeft;
        Walker walker(sink);
        walker.stopAfter = c.stopAfter;
        ReadWindow window = smallWindow();
        SampleAssembler assembler(sink, 4096);
        EXPECT_FALSE(walkStream(WalkPlan{}, file.reader(), window, assembler, walker));
        EXPECT_EQ(sink.samples.size(), c.samples);
        // A refusal or stop must end reading well before the middle of the file.
        EXPECT_LT(file.readUpTo, bytes.size() / 2);
        // The walk may end holding a buffer; abandon gives it back to the sink.
        assembler.abandon();
        EXPECT_FALSE(sink.held);
    }
}

TEST(StreamWalk, ElementaryStreamInPiecesFromTheSequenceHeader) {
    // Ten junk bytes, a sequence header start code at offset 10 and 1000 more bytes, 1014 in all.
    Bytes bytes = join({filled(10, 0x11), {0, 0, 1, 0xB3}});
    for (int i = 0; i < 1000; ++i) bytes.push_back(uint8_t(i * 7));
    struct Case {
        const char* name;
        size_t maxRead;
        uint64_t position;
        size_t from;
    };
    // From position 0 the junk is kept and output starts at byte 0; from position 5 output starts
    // at the sequence header at offset 10. With whole reads, the 1014 bytes come out as four
    // samples of at most 300 bytes.
    const Case cases[] = {
        {"from the start, whole reads", 1 << 20, 0, 0},
        {"from the start, short reads", 7, 0, 0},
        {"from the middle, short reads", 3, 5, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File file{bytes, c.maxRead};
        Sink sink;
        Walker walker(sink);
        WalkPlan plan;
        plan.elementary = true;
        plan.position = c.position;
        plan.elementaryChunk = 300;
        ReadWindow window = smallWindow();
        SampleAssembler assembler(sink, 4096);
        EXPECT_TRUE(walkStream(plan, file.reader(), window, assembler, walker));
        EXPECT_EQ(sink.all(), Bytes(bytes.begin() + long(c.from), bytes.end()));
        ASSERT_FALSE(sink.samples.empty());
        // The first sample is stamped 0 and marked first, whatever its length.
        EXPECT_EQ(sink.samples[0].text.substr(sink.samples[0].text.find(' ')), " @0 first]");
        for (const Sample& s : sink.samples) EXPECT_LE(s.bytes.size(), 300u);
        if (c.maxRead > bytes.size()) {
            EXPECT_EQ(sink.samples.size(), 4u);
        }
    }
}

}  // namespace
