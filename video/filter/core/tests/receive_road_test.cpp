// The streaming road over encoder-made streams: every picture shown once, in
// display order (judged against ffmpeg's decode), with continuous times; and
// the still timer's rule on a clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "video/engine/test_hooks.h"
#include "video/filter/core/receive_road.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes corpusFile(const std::string& name) {
    std::ifstream in(std::string(std::getenv("QUINTARO_MEDIA")) + "/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

#define REQUIRE_MEDIA() \
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA not set"

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double sum = 0;
    for (size_t i = 0; i < n; ++i) sum += double(int(a[i]) - int(b[i])) * double(int(a[i]) - int(b[i]));
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / sum);
}

struct Shown {
    vfilter::FrameKind kind;
    vfilter::RefTime start, stop;
    const uint8_t* luma;
    Bytes pixels;  // I420, coded size
};

// The owner's side: every buffer granted unless told otherwise, a clock the
// test sets, each frame copied as it is handed over.
class Recorder : public vfilter::RoadOutput {
public:
    bool takeBuffer() override { return grantBuffers; }
    void deliver(const vfilter::RoadFrame& f) override {
        const auto& seq = road->sequence();
        const size_t luma = size_t(seq.codedWidth) * seq.codedHeight;
        Shown s{f.kind, f.start, f.stop, f.planes[0], Bytes(luma * 3 / 2)};
        std::copy_n(f.planes[0], luma, s.pixels.begin());
        std::copy_n(f.planes[1], luma / 4, s.pixels.begin() + long(luma));
        std::copy_n(f.planes[2], luma / 4, s.pixels.begin() + long(luma * 5 / 4));
        frames.push_back(std::move(s));
    }
    uint32_t tickCount() override { return now; }

    const vfilter::ReceiveRoad* road = nullptr;
    std::vector<Shown> frames;
    uint32_t now = 1000;
    bool grantBuffers = true;
};

// One road over fresh records, as after the filter's StartStreaming.
struct Road {
    Road() {
        mpeg2::resetEngineForTesting();
        mpeg2::initDecoder();
        recorder.road = &road;
        road.startStreaming();
    }
    ~Road() { mpeg2::closeDecoder(); }

    // The stream in samples of `piece` bytes, the first one timed at
    // `firstTime` unless that is 0, the rest untimed.
    void feed(const Bytes& stream, size_t piece, bool packs, vfilter::RefTime firstTime) {
        for (size_t at = 0; at < stream.size(); at += piece) {
            road.applyPendingResets();
            const vfilter::RefTime* time = at == 0 && firstTime != 0 ? &firstTime : nullptr;
            road.receive(stream.data() + at, std::min(piece, stream.size() - at), packs, time);
        }
    }

    vfilter::VideoStreamState state;
    vfilter::FilmDetectState film;
    int32_t deinterlaceMode = 0;
    Recorder recorder;
    vfilter::ReceiveRoad road{state, film, deinterlaceMode, recorder};
};

struct StreamCase {
    const char* stream;     // what goes in
    const char* reference;  // ffmpeg's decode of its video
    bool packs;
    vfilter::RefTime firstTime;
};

const StreamCase kStreams[] = {
    {"ipb_progressive.m2v", "ipb_progressive.ffmpeg.yuv", false, 0},
    {"ipb_interlaced.m2v", "ipb_interlaced.ffmpeg.yuv", false, 3600000},
    {"dualprime.m2v", "dualprime.ffmpeg.yuv", false, 0},
    {"dvd_program.vob", "dvd_program.video.ffmpeg.yuv", true, 0},
};

class ReceiveRoadStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ReceiveRoadStreams, EveryPictureShownOnceInDisplayOrderWithContinuousTimes) {
    REQUIRE_MEDIA();
    const StreamCase& c = GetParam();
    const Bytes stream = corpusFile(c.stream), reference = corpusFile(c.reference);
    ASSERT_FALSE(stream.empty());
    ASSERT_FALSE(reference.empty());
    Road r;
    // DVD packs are 2048 bytes; elementary streams go in pieces of another size.
    r.feed(stream, c.packs ? 2048 : 3000, c.packs, c.firstTime);
    r.road.drain();

    const auto& seq = r.road.sequence();
    const size_t luma = size_t(seq.codedWidth) * seq.codedHeight;
    const auto& frames = r.recorder.frames;
    ASSERT_GT(luma, 0u);
    ASSERT_EQ(reference.size() % (luma * 3 / 2), 0u);
    ASSERT_EQ(frames.size(), reference.size() / (luma * 3 / 2));
    const vfilter::RefTime duration = r.state.frameDuration;
    EXPECT_EQ(duration, 400000);  // every corpus stream is 25 frames per second
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* theirs = reference.data() + i * luma * 3 / 2;
        ASSERT_GE(psnr(frames[i].pixels.data(), theirs, luma), 40.0) << "frame " << i;
        ASSERT_GE(psnr(frames[i].pixels.data() + luma, theirs + luma, luma / 2), 40.0) << "frame " << i;
        EXPECT_EQ(frames[i].start, c.firstTime + vfilter::RefTime(i) * duration) << "frame " << i;
        EXPECT_EQ(frames[i].stop, frames[i].start + duration) << "frame " << i;
    }
    // The drain shows the tail; the stream before it went by the streaming road.
    EXPECT_EQ(frames.front().kind, vfilter::FrameKind::Streaming);
    EXPECT_EQ(frames.back().kind, vfilter::FrameKind::Drained);
}

std::string caseName(const ::testing::TestParamInfo<StreamCase>& info) {
    std::string name = info.param.stream;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Corpus, ReceiveRoadStreams, ::testing::ValuesIn(kStreams), caseName);

// Times where several pictures start in one sample. A sample's time belongs
// to the first picture whose start code begins in it; the pictures after it
// have none and run on from the one before in display order. The stream is
// small flat pictures (four or five to a DVD pack) in I, P and B pictures,
// with nine boxes along the top that spell each frame's number.
struct CodedPicture {
    size_t offset;     // first byte of its start code
    int displayIndex;  // the GOP's first picture in decode order plus temporal_reference
};

std::vector<CodedPicture> codedPictures(const Bytes& es) {
    std::vector<CodedPicture> pictures;
    int gopBase = 0;
    for (size_t i = 0; i + 6 <= es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1) continue;
        if (es[i + 3] == 0xB8) gopBase = int(pictures.size());
        if (es[i + 3] == 0x00) pictures.push_back({i, gopBase + (es[i + 4] << 2 | es[i + 5] >> 6)});
    }
    return pictures;
}

// The number the boxes spell: box b (from the left) is white when bit b is set.
int boxNumber(const Shown& frame, int width) {
    int number = 0;
    for (int b = 0; b < 9; ++b)
        if (frame.pixels[32 * size_t(width) + 64 + 72 * b] > 160) number |= 1 << b;
    return number;
}

struct Sample {
    size_t begin, end;
    bool timed;
    vfilter::RefTime time;
};

constexpr vfilter::RefTime kFirstTime = 10000000;
constexpr vfilter::RefTime kFrame = 400000;

// Cuts the stream at the given offsets and stamps each piece with the time
// of the first picture that starts in it; `keep` says which of those stamps
// stay (index of the piece).
std::vector<Sample> cutAt(const Bytes& es, const std::vector<CodedPicture>& pictures, std::vector<size_t> cuts,
                          bool (*keep)(size_t)) {
    cuts.push_back(es.size());
    std::vector<Sample> samples;
    size_t begin = 0, next = 0;
    for (size_t cut : cuts) {
        if (cut <= begin) continue;
        Sample s{begin, cut, false, 0};
        while (next < pictures.size() && pictures[next].offset < begin) ++next;
        if (next < pictures.size() && pictures[next].offset < cut && keep(samples.size())) {
            s.timed = true;
            s.time = kFirstTime + pictures[next].displayIndex * kFrame;
        }
        samples.push_back(s);
        begin = cut;
    }
    return samples;
}

// Cut points: a few bytes before every n-th picture start (plus `shift`).
std::vector<size_t> everyNthPicture(const std::vector<CodedPicture>& pictures, size_t n, long shift) {
    std::vector<size_t> cuts;
    for (size_t i = n; i < pictures.size(); i += n) cuts.push_back(size_t(long(pictures[i].offset) + shift));
    return cuts;
}

std::vector<size_t> everyNBytes(const Bytes& es, size_t n) {
    std::vector<size_t> cuts;
    for (size_t at = n; at < es.size(); at += n) cuts.push_back(at);
    return cuts;
}

bool keepAll(size_t) { return true; }
bool keepEven(size_t piece) { return piece % 2 == 0; }

TEST(ReceiveRoad, PicturesSharingASampleTakeItsTimeOnlyForTheFirstAndRunOnInDisplayOrder) {
    REQUIRE_MEDIA();
    const Bytes es = corpusFile("dvd_flat.video.m2v");
    ASSERT_FALSE(es.empty());
    const std::vector<CodedPicture> pictures = codedPictures(es);
    ASSERT_GT(pictures.size(), 300u);
    const struct {
        const char* name;
        std::vector<Sample> samples;
    } cases[] = {
        {"one picture per sample", cutAt(es, pictures, everyNthPicture(pictures, 1, 0), keepAll)},
        {"two pictures per sample", cutAt(es, pictures, everyNthPicture(pictures, 2, -6), keepAll)},
        {"three pictures per sample", cutAt(es, pictures, everyNthPicture(pictures, 3, -6), keepAll)},
        {"2048-byte samples, pictures straddling them", cutAt(es, pictures, everyNBytes(es, 2048), keepAll)},
        // The first byte of a start code decides the sample it starts in.
        {"start codes split across samples", cutAt(es, pictures, everyNthPicture(pictures, 2, 2), keepAll)},
        {"every other timed sample without its time", cutAt(es, pictures, everyNBytes(es, 2048), keepEven)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Road r;
        for (const Sample& s : c.samples) {
            r.road.applyPendingResets();
            r.road.receive(es.data() + s.begin, s.end - s.begin, false, s.timed ? &s.time : nullptr);
        }
        r.road.drain();
        const auto& frames = r.recorder.frames;
        ASSERT_EQ(frames.size(), pictures.size());
        ASSERT_EQ(r.state.frameDuration, kFrame);
        const int width = r.road.sequence().codedWidth;
        for (size_t i = 0; i < frames.size(); ++i) {
            ASSERT_EQ(boxNumber(frames[i], width), int(i)) << "frame " << i;
            EXPECT_EQ(frames[i].start, kFirstTime + vfilter::RefTime(i) * kFrame) << "frame " << i;
        }
    }
}

// The offsets at which each picture of an elementary stream is wholly in:
// just past the first start code after it that ends it (a picture, sequence
// header, GOP or sequence end).
std::vector<size_t> pictureEnds(const Bytes& es) {
    std::vector<size_t> ends;
    bool inPicture = false;
    for (size_t i = 0; i + 4 <= es.size(); ++i) {
        if (es[i] != 0 || es[i + 1] != 0 || es[i + 2] != 1) continue;
        const uint8_t value = es[i + 3];
        const bool ends_ = value == 0x00 || value == 0xB3 || value == 0xB7 || value == 0xB8;
        if (inPicture && ends_) ends.push_back(i + 4);
        if (ends_) inPicture = value == 0x00;
    }
    return ends;
}

// Small flat pictures fill a fraction of the VBV buffer: each must be decoded
// as soon as its data is whole, never seconds of stream later, and never
// before its end is in.
TEST(ReceiveRoad, EachSmallPictureIsDecodedOnceTheStartCodeAfterItIsQueued) {
    REQUIRE_MEDIA();
    const Bytes es = corpusFile("dvd_flat.video.m2v");
    ASSERT_FALSE(es.empty());
    const std::vector<CodedPicture> pictures = codedPictures(es);
    const std::vector<size_t> ends = pictureEnds(es);
    ASSERT_GT(pictures.size(), 300u);
    // The file has no sequence end: its last picture ends only with the drain.
    ASSERT_EQ(ends.size(), pictures.size() - 1);
    const struct {
        const char* name;
        std::vector<size_t> cuts;
    } cases[] = {
        {"samples cut at picture starts", everyNthPicture(pictures, 1, 0)},
        {"samples cut inside the start codes", everyNthPicture(pictures, 1, 2)},
        {"2048-byte samples", everyNBytes(es, 2048)},
        {"500-byte samples, pictures cut in their data", everyNBytes(es, 500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Road r;
        std::vector<size_t> cuts = c.cuts;
        cuts.push_back(es.size());
        size_t begin = 0;
        for (size_t cut : cuts) {
            r.road.applyPendingResets();
            r.road.receive(es.data() + begin, cut - begin, false, nullptr);
            begin = cut;
            // Decoded: the pictures wholly in. Shown: all but the newest
            // reference, and the first picture opens the stream unshown.
            const size_t whole = size_t(std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin());
            ASSERT_EQ(r.recorder.frames.size(), whole > 1 ? whole - 1 : 0) << "after " << cut << " bytes";
        }
        const int width = r.road.sequence().codedWidth;
        for (size_t i = 0; i < r.recorder.frames.size(); ++i)
            ASSERT_EQ(boxNumber(r.recorder.frames[i], width), int(i)) << "frame " << i;
    }
}

TEST(ReceiveRoad, RefusedBuffersSkipFramesAndLeaveFilmDetectionArmed) {
    REQUIRE_MEDIA();
    Road r;
    r.recorder.grantBuffers = false;
    r.feed(corpusFile("ipb_progressive.m2v"), 4096, false, 0);
    r.road.drain();
    EXPECT_TRUE(r.recorder.frames.empty());
    EXPECT_TRUE(r.film.detectArmed);
    EXPECT_EQ(r.state.pictureState, vfilter::kRunning);
}

TEST(ReceiveRoad, AFlushStartsOverAtASequenceAndANewSegmentAtAnIntraPicture) {
    REQUIRE_MEDIA();
    const Bytes stream = corpusFile("ipb_progressive.m2v");
    const Bytes firstHalf(stream.begin(), stream.begin() + long(stream.size() / 2));
    const Bytes secondHalf(stream.begin() + long(stream.size() / 2), stream.end());
    struct Case {
        const char* name;
        void (*request)(vfilter::ReceiveRoad&);
        int32_t stateAfter;
        bool filmRearmed;
    };
    const Case cases[] = {
        {"flush", [](vfilter::ReceiveRoad& road) { road.endFlush(); }, vfilter::kWaitSequence, true},
        {"new segment", [](vfilter::ReceiveRoad& road) { road.newSegment(2.0); }, vfilter::kWaitIntra, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road r;
        r.feed(firstHalf, 4096, false, 0);
        ASSERT_EQ(r.state.pictureState, vfilter::kRunning);
        r.film = vfilter::FilmDetectState{false, false, true};  // as after detecting film
        const size_t before = r.recorder.frames.size();
        c.request(r.road);
        EXPECT_TRUE(r.road.applyPendingResets());
        EXPECT_EQ(r.state.pictureState, c.stateAfter);
        EXPECT_EQ(r.state.lastOutputTime, 0);
        EXPECT_EQ(r.film.detectArmed, c.filmRearmed);
        EXPECT_FALSE(r.road.applyPendingResets());
        r.feed(secondHalf, 4096, false, 0);
        r.road.drain();
        ASSERT_GT(r.recorder.frames.size(), before);
        EXPECT_EQ(r.recorder.frames[before].start, 0);  // untimed: times start afresh
    }
    // A new segment before the stream runs resets nothing; its rate comes
    // with the sequence.
    Road r;
    r.road.applyPendingResets();
    r.road.newSegment(2.0);
    EXPECT_TRUE(r.road.applyPendingResets());
    EXPECT_EQ(r.state.pictureState, vfilter::kWaitSequence);
    r.feed(stream, 4096, false, 0);
    EXPECT_EQ(r.state.frameDuration, 800000);
    ASSERT_FALSE(r.recorder.frames.empty());
    EXPECT_EQ(r.recorder.frames.front().stop, 800000);
}

// A seek: the segment before ran twenty seconds in, the new one starts a
// little before its target, so its first pictures are stamped before 0. The
// first frame shown after the reset starts the new segment's times, never
// at a time of the segment before (which held it at the renderer that long).
TEST(ReceiveRoad, AResetForgetsTheTimesOfTheSegmentBefore) {
    REQUIRE_MEDIA();
    const Bytes stream = corpusFile("ipb_progressive.m2v");
    const Bytes firstHalf(stream.begin(), stream.begin() + long(stream.size() / 2));
    const Bytes secondHalf(stream.begin() + long(stream.size() / 2), stream.end());
    const struct {
        const char* name;
        void (*request)(vfilter::ReceiveRoad&);
    } cases[] = {
        {"flush", [](vfilter::ReceiveRoad& road) { road.endFlush(); }},
        {"new segment", [](vfilter::ReceiveRoad& road) { road.newSegment(1.0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Road r;
        // Every piece stamped, so the reference pictures carry the old times.
        for (size_t at = 0; at < firstHalf.size(); at += 4096) {
            r.road.applyPendingResets();
            const vfilter::RefTime time = 200000000 + vfilter::RefTime(at) * 100;
            r.road.receive(firstHalf.data() + at, std::min<size_t>(4096, firstHalf.size() - at), false, &time);
        }
        ASSERT_FALSE(r.recorder.frames.empty());
        ASSERT_GE(r.recorder.frames.back().start, 200000000);
        const size_t before = r.recorder.frames.size();
        c.request(r.road);
        r.feed(secondHalf, 4096, false, -800000);
        ASSERT_GT(r.recorder.frames.size(), before);
        EXPECT_LT(r.recorder.frames[before].start, 10000000) << "a time of the segment before";
        EXPECT_GE(r.recorder.frames[before].start, 0);
    }
}

TEST(ReceiveRoad, StillTimerShowsTheNewestReferencePictureOnlyAfterADiscontinuityOrASubpictureChangeAndAStall) {
    REQUIRE_MEDIA();
    constexpr uint32_t kFed = 100000;  // the clock while the stream goes in
    struct Case {
        const char* name;
        const char* stream;
        bool discontinuity;
        uint32_t discontinuityAge;  // ms before the stream went in
        bool resetDue;
        std::vector<uint32_t> ticks;  // ms after the stream went in
        int stills;
        uint32_t subpictureChangeAt = 0;  // ms after the stream went in, before that tick; 0: none
    };
    const Case cases[] = {
        // The first tick may still decode what is queued; from then on every
        // tick shows the still again, 40 ms apart.
        {"intra stream, stalled", "intra_default.m2v", true, 0, false, {150, 300, 340, 380}, 4},
        {"no discontinuity", "intra_default.m2v", false, 0, false, {150, 300}, 0},
        {"discontinuity too old", "intra_default.m2v", true, 1900, false, {150}, 0},
        {"not stalled long enough", "intra_default.m2v", true, 0, false, {20, 60, 100}, 0},
        {"a reset is due", "intra_default.m2v", true, 0, true, {150, 300}, 0},
        // A still cell ending in a P picture (a 2 s menu of 12-picture
        // groups): that picture is the last in display order.
        {"last picture predicted", "ip_only.m2v", true, 0, false, {150, 300}, 2},
        // A cell of I B B P groups, B pictures last in coding order (as the
        // menu discs' cells are): the reference before them is the last in
        // display order, and a new highlight is drawn on it.
        {"last pictures bidirectional", "ipb_progressive.m2v", true, 0, false, {150, 300}, 2},
        {"last pictures bidirectional, a new highlight after the window",
         "ipb_progressive.m2v",
         true,
         1900,
         false,
         {150, 300, 450, 490},
         3,
         300},
        // A cell longer than the discontinuity's window: a new highlight
        // starts the re-delivery, which then goes on.
        {"discontinuity too old, then a new highlight",
         "intra_default.m2v",
         true,
         1900,
         false,
         {150, 300, 450, 490},
         3,
         300},
        {"discontinuity too old, a highlight while stalling too briefly",
         "intra_default.m2v",
         true,
         1900,
         false,
         {20, 60},
         0,
         20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road r;
        if (c.discontinuity) {
            r.recorder.now = kFed - c.discontinuityAge;
            r.road.noteDiscontinuity();
        }
        r.recorder.now = kFed;
        r.feed(corpusFile(c.stream), 2048, false, 0);
        // Each still is the stream's last picture in display order: the last
        // of ffmpeg's decode.
        const Bytes reference = corpusFile(std::string(c.stream, std::strlen(c.stream) - 4) + ".ffmpeg.yuv");
        const auto& seq = r.road.sequence();
        const size_t luma = size_t(seq.codedWidth) * seq.codedHeight;
        ASSERT_GT(luma, 0u);
        ASSERT_GE(reference.size(), luma * 3 / 2);
        const uint8_t* lastPicture = reference.data() + reference.size() - luma * 3 / 2;
        if (c.resetDue) r.road.newSegment(1.0);
        // What the ticks decode goes by the streaming road; count the stills.
        int stills = 0;
        for (uint32_t tick : c.ticks) {
            r.recorder.now = kFed + tick;
            if (c.subpictureChangeAt && tick == c.subpictureChangeAt) r.road.noteSubpictureChange();
            const size_t before = r.recorder.frames.size();
            r.road.stillTimerTick();
            for (size_t i = before; i < r.recorder.frames.size(); ++i) {
                const Shown& f = r.recorder.frames[i];
                if (f.kind != vfilter::FrameKind::Still) continue;
                ++stills;
                mpeg2::FramePlanes newest = nullptr;
                mpeg2::newestReferencePlanes(&newest);
                EXPECT_EQ(f.luma, newest[0]);
                EXPECT_GE(psnr(f.pixels.data(), lastPicture, luma), 40.0) << "still " << stills;
                EXPECT_GE(psnr(f.pixels.data() + luma, lastPicture + luma, luma / 2), 40.0) << "still " << stills;
                EXPECT_EQ(f.start, 0);
                EXPECT_EQ(f.stop, 0);
            }
        }
        EXPECT_EQ(stills, c.stills);
    }
}

}  // namespace
