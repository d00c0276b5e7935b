// Corpus streams through the push source, our filter and a capturing sink:
// the PCM equals the reference decode byte for byte; time stamps, offset,
// sync points and the clock window; end of stream, flushes and failures.
#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>

#include "audio/filter/core/pack_payload.h"
#include "harness/message_pump.h"
#include "audio_test_support.h"

namespace {

// REFERENCE_TIME counts 100 ns units, so one second is ten million; the offsets below use these
// units, e.g. 4000000 is 400 ms.
constexpr REFERENCE_TIME kSecond = 10000000;

// One corpus case: the chunk size the push source splits the file into, the rate put in the input
// type, and the rate the stream is actually coded at.
struct StreamCase {
    const char* file;
    size_t chunk;
    int announcedRate;  // in the input type; 0 for none
    int streamRate;
};

const StreamCase kStreams[] = {
    {"ac3_tone_stereo.ac3", 4096, 48000, 48000},
    {"ac3_tone_stereo.ac3", 20000, 48000, 48000},  // samples larger than the spill area
    {"ac3_tone_5_1.ac3", 1000, 48000, 48000},
    {"ac3_tone_mono.ac3", 2048, 48000, 48000},
    {"ac3_tone_3_0back.ac3", 777, 0, 48000},
    {"ac3_dense_5_1_coupling.ac3", 2048, 48000, 48000},
    {"ac3_dense_stereo_rematrix.ac3", 3000, 48000, 48000},
    {"ac3_tone_stereo_44100.ac3", 2048, 44100, 44100},
    {"ac3_tone_stereo_32000.ac3", 2048, 32000, 32000},
};

// Reads nSamplesPerSec from a WAVEFORMATEX type, or 0 when the type has another format or too
// short a block.
int waveRate(const CMediaType& type) {
    if (*type.FormatType() != FORMAT_WaveFormatEx || type.FormatLength() < sizeof(WAVEFORMATEX)) return 0;
    return static_cast<int>(reinterpret_cast<const WAVEFORMATEX*>(type.Format())->nSamplesPerSec);
}

class ElementaryStreamTest : public AudioGraphTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(ElementaryStreamTest, PcmEqualsTheReferenceDecode) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP(c.file, stream);
    ReferenceDecode reference = referenceDecode(stream);
    ASSERT_FALSE(reference.pcm.empty());

    // Unstamped elementary chunks; the connection must use the announced rate, or 48 kHz when the
    // input type announces none.
    build(ac3InputType(false, c.announcedRate), elementaryStreamChunks(stream, c.chunk));
    AM_MEDIA_TYPE connected{};
    ComPtr<IPin> out;
    ASSERT_EQ(filter->FindPin(L"Out", out.out()), S_OK);
    ASSERT_EQ(out->ConnectionMediaType(&connected), S_OK);
    int connectedRate = waveRate(CMediaType(connected));
    FreeMediaType(connected);
    EXPECT_EQ(connectedRate, c.announcedRate ? c.announcedRate : 48000);

    pauseToEnd();
    std::vector<CapturedSample> got = sink->samples();
    // The reference has one frameBytes entry per frame, so the count shows the filter neither
    // merges nor splits frames.
    ASSERT_EQ(got.size(), reference.frameBytes.size()) << "one output sample per decoded frame";
    EXPECT_TRUE(capturedPcm(got) == reference.pcm) << "PCM differs from the reference decode";
    EXPECT_EQ(sink->endOfStreamCount(), 1u);
    for (const CapturedSample& s : got) {
        EXPECT_FALSE(s.hasStart) << "untimed input gives untimed output";
        EXPECT_FALSE(s.syncPoint);
    }
    // The output is labelled with the stream's own rate: from the connection
    // when the input announced it, else from the first sample on.
    if (c.streamRate == connectedRate) {
        // A matching rate needs no type change, so no sample carries one.
        for (const CapturedSample& s : got) EXPECT_FALSE(s.mediaType.has_value());
    } else {
        // When the connection's rate differs from the stream's, only the first sample carries a
        // media type, and it holds the stream's rate.
        ASSERT_TRUE(got[0].mediaType.has_value());
        EXPECT_EQ(waveRate(*got[0].mediaType), c.streamRate);
        for (size_t i = 1; i < got.size(); ++i) EXPECT_FALSE(got[i].mediaType.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ElementaryStreamTest, ::testing::ValuesIn(kStreams));

// The 44.1 kHz file with no announced rate connects at the 48 kHz default, so the filter must
// attach the stream's own rate to the first sample it delivers.
TEST_F(AudioGraphTest, AStreamWithoutAnnouncedRateIsRelabelledWhenItIsNot48kHz) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ac3_tone_stereo_44100.ac3", stream);
    ReferenceDecode reference = referenceDecode(stream);
    build(ac3InputType(false, 0), elementaryStreamChunks(stream, 4096));
    pauseToEnd();
    std::vector<CapturedSample> got = sink->samples();
    ASSERT_FALSE(got.empty());
    ASSERT_TRUE(got[0].mediaType.has_value()) << "the first sample carries the 44.1 kHz type";
    EXPECT_EQ(waveRate(*got[0].mediaType), 44100);
    EXPECT_TRUE(capturedPcm(got) == reference.pcm);
}

// Clips and stream ends below the decode threshold are decoded at the end.
TEST_F(AudioGraphTest, AClipShorterThanTheDecodeThresholdIsDecodedAtTheEnd) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ac3_tone_stereo.ac3", stream);
    // Keeping 8000 bytes still leaves at least four whole frames, as asserted below, in 1000-byte
    // chunks.
    stream.resize(8000);
    ReferenceDecode reference = referenceDecode(stream);
    ASSERT_GE(reference.frameBytes.size(), 4u);
    build(ac3InputType(false, 48000), elementaryStreamChunks(stream, 1000));
    pauseToEnd();
    EXPECT_TRUE(capturedPcm(sink->samples()) == reference.pcm);
    // End of stream comes after the last frame.
    std::vector<CaptureEvent> events = sink->events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, CaptureEvent::Kind::EndOfStream);
}

// A renderer may hold its end of stream until its flush is over (Wine's
// sound renderer plays out its buffer there): the decoder's flush returns
// all the same.
TEST_F(AudioGraphTest, AFlushReturnsWhileDownstreamHoldsTheEndOfStream) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ac3_tone_stereo.ac3", stream);
    stream.resize(8000);
    build(ac3InputType(false, 48000), elementaryStreamChunks(stream, 1000));
    // The sink keeps the end of stream pending until told otherwise.
    sink->holdEndOfStream(true);
    pauseToEnd();
    ComPtr<IPin> in;
    ASSERT_EQ(filter->FindPin(L"In", in.out()), S_OK);
    std::atomic<bool> flushed{false};
    // The flush runs on a second thread so that the main thread can keep pumping messages and see,
    // within 10 s, whether the flush came back.
    std::thread flusher([&] {
        in->BeginFlush();
        in->EndFlush();
        flushed = true;
    });
    const bool returned = pumpMessagesUntil([&] { return flushed.load(); }, 10000);
    // Let a flush that waits go, so that the test ends either way.
    sink->holdEndOfStream(false);
    flusher.join();
    EXPECT_TRUE(returned) << "the flush waited for the end of stream held downstream";
    std::vector<CaptureEvent> events = sink->events();
    ASSERT_GE(events.size(), 2u);
    // The flush pair reaches the sink in order and nothing follows it.
    EXPECT_EQ(events[events.size() - 2].kind, CaptureEvent::Kind::BeginFlush);
    EXPECT_EQ(events.back().kind, CaptureEvent::Kind::EndFlush);
}

TEST_F(AudioGraphTest, AFailedDeliveryIsReturnedUpstream) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ac3_tone_stereo.ac3", stream);
    build(ac3InputType(false, 48000), elementaryStreamChunks(stream, 4096));
    // Every sample the sink is given is refused with E_FAIL.
    sink->refuseWith(E_FAIL);
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    ASSERT_TRUE(source->waitUntilFinished(30000));
    std::vector<HRESULT> results = source->deliverResults();
    // Per the messages below, the first two 4096-byte deliveries only queue bytes; the third
    // starts the first decode, and its refused delivery comes back as that Receive's result.
    ASSERT_GE(results.size(), 3u);
    EXPECT_EQ(results[0], S_OK) << "nothing decoded yet";
    EXPECT_EQ(results[1], S_OK);
    EXPECT_EQ(results[2], E_FAIL) << "the first window's delivery was refused";
    EXPECT_EQ(sink->sampleCount(), 0u);
}

// --- DVD packs, time stamps, offset and clock window ---------------------

struct PackStream {
    std::vector<SourceSample> packs;
    std::vector<uint8_t> payload;        // the AC-3 bytes the packs carry
    std::vector<uint32_t> payloadStart;  // where each pack's bytes begin
};

// Gathers the AC-3 payloads of the packs in order. payloadStart gets one entry per pack, taken
// before that pack's bytes are appended, so a pack with no AC-3 payload gets the same offset as
// the next one and the indices stay aligned with packs.
PackStream dvdAudio(const std::vector<uint8_t>& vob) {
    PackStream s;
    s.packs = dvdPacks(vob, kAc3Packs);
    for (const SourceSample& p : s.packs) {
        std::optional<audiofilter::PackPayload> found =
            audiofilter::findAc3Payload(p.bytes.data(), static_cast<uint32_t>(p.bytes.size()));
        s.payloadStart.push_back(static_cast<uint32_t>(s.payload.size()));
        if (found)
            s.payload.insert(s.payload.end(), p.bytes.begin() + found->offset,
                             p.bytes.begin() + found->offset + found->length);
    }
    return s;
}

class DvdPackTest : public AudioGraphTest {
protected:
    void SetUp() override {
        AudioGraphTest::SetUp();
        // The base may already have failed or skipped; reading the corpus then would serve a test
        // that does not run.
        if (HasFatalFailure() || IsSkipped()) return;
        std::vector<uint8_t> vob;
        READ_CORPUS_OR_SKIP("dvd_program.vob", vob);
        // The demuxed file is both the reference decode's input and the expected concatenation of
        // pack payloads.
        READ_CORPUS_OR_SKIP("dvd_program.audio.ac3", demuxed);
        stream = dvdAudio(vob);
        reference = referenceDecode(demuxed);
        ASSERT_FALSE(stream.packs.empty());
        ASSERT_FALSE(reference.pcm.empty());
    }

    // Every stamped output frame k carries the time of a pack whose payload
    // begins within 256 bytes of the frame's window; returns frame -> time.
    std::map<size_t, REFERENCE_TIME> checkStamps(const std::vector<CapturedSample>& got, REFERENCE_TIME offset) {
        std::map<size_t, REFERENCE_TIME> stamps;
        EXPECT_EQ(got.size(), reference.windowStart.size());
        for (size_t k = 0; k < got.size() && k < reference.windowStart.size(); ++k) {
            EXPECT_EQ(got[k].syncPoint, got[k].hasStart) << "frame " << k;
            EXPECT_FALSE(got[k].hasStop) << "frame " << k;
            if (!got[k].hasStart) continue;
            REFERENCE_TIME t = got[k].start - offset;
            bool matched = false;
            for (size_t i = 0; i < stream.packs.size(); ++i) {
                if (!stream.packs[i].hasTime || stream.packs[i].start != t) continue;
                long distance = static_cast<long>(reference.windowStart[k]) - static_cast<long>(stream.payloadStart[i]);
                if (distance >= -256 && distance <= 256) matched = true;
            }
            EXPECT_TRUE(matched) << "frame " << k << " at " << reference.windowStart[k] << " stamped " << t;
            stamps[k] = t;
        }
        return stamps;
    }

    std::vector<uint8_t> demuxed;
    PackStream stream;
    ReferenceDecode reference;
};

TEST_F(DvdPackTest, PacksUnwrapToTheDemuxedStreamAndDecodeToTheReference) {
    EXPECT_TRUE(stream.payload == demuxed) << "pack payloads differ from ffmpeg's demux";
    ComPtr<ManualClock> clock(ManualClock::create(0));
    // The pack media type puts the filter in pack mode; the clock reads 0 and no offset is set.
    build(ac3InputType(true, 48000), stream.packs, clock.get());
    pauseToEnd();
    std::vector<CapturedSample> got = sink->samples();
    EXPECT_TRUE(capturedPcm(got) == reference.pcm);
    std::map<size_t, REFERENCE_TIME> stamps = checkStamps(got, 0);
    EXPECT_GE(stamps.size(), 3u);
    EXPECT_EQ(stamps.count(0), 1u) << "the first frame carries the first pack's time";
}

// clockTime is added to the median pack stamp to set the clock; offset goes to SetTimeOffset
// before the graph is built.
struct ClockCase {
    const char* what;
    bool clock;
    REFERENCE_TIME clockTime;  // relative to the median stamp
    REFERENCE_TIME offset;
};

class ClockWindowTest : public DvdPackTest, public ::testing::WithParamInterface<ClockCase> {};

// The frames that get a stamp do not depend on the clock: the window only
// decides which of them keep it.
TEST_P(ClockWindowTest, KeepsOnlyStampsInsideTheWindowWithTheOffsetAdded) {
    const ClockCase& c = GetParam();
    std::vector<REFERENCE_TIME> times;
    for (const SourceSample& p : stream.packs)
        if (p.hasTime) times.push_back(p.start);
    ASSERT_FALSE(times.empty());
    std::sort(times.begin(), times.end());
    // Taking the median puts stamps on both sides of the clock, so each edge of the window is
    // exercised.
    REFERENCE_TIME median = times[times.size() / 2];
    REFERENCE_TIME now = median + c.clockTime;

    ComPtr<ManualClock> clock(ManualClock::create(now));
    // Set before build, so every stamp includes it; checkStamps subtracts it again to find the
    // pack time.
    decoderControl->SetTimeOffset(c.offset);
    build(ac3InputType(true, 48000), stream.packs, c.clock ? clock.get() : nullptr, !c.clock);
    pauseToEnd();
    std::vector<CapturedSample> got = sink->samples();
    EXPECT_TRUE(capturedPcm(got) == reference.pcm);
    std::map<size_t, REFERENCE_TIME> stamps = checkStamps(got, c.offset);
    if (!c.clock) {
        EXPECT_TRUE(stamps.empty()) << "no clock, no times";
        return;
    }
    size_t inside = 0;
    for (const auto& [frame, t] : stamps) {
        // Kept stamps lie in [now - 1 s, now + 10 s] once the offset is removed; e.g. with the
        // clock 1.5 s past the median the lower bound is median + 0.5 s, so stamps at or before
        // the median are dropped.
        EXPECT_GE(t, now - kSecond) << "frame " << frame;
        EXPECT_LE(t, now + 10 * kSecond) << "frame " << frame;
        ++inside;
    }
    // Centred on the median the window keeps at least three stamps; the shifted cases need only
    // one.
    EXPECT_GE(inside, c.clockTime == 0 ? 3u : 1u) << "stamps inside the window stay";
    if (c.clockTime > kSecond) {
        EXPECT_EQ(stamps.count(0), 0u) << "the first frame's time lies more than a second behind";
    }
}

// Clock 11 s before the median puts now + 10 s one second below it, so stamps from the median on
// lie too far ahead.
const ClockCase kClockCases[] = {
    {"clock at the median stamp", true, 0, 0},
    {"offset of 400 ms", true, 0, 4000000},
    {"negative offset", true, 0, -2000000},
    {"clock 1.5 s past the median: early stamps are behind", true, 15000000, 0},
    {"clock 11 s before the median: late stamps are too far ahead", true, -110000000, 0},
    {"no clock", false, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Window, ClockWindowTest, ::testing::ValuesIn(kClockCases));

TEST_F(DvdPackTest, AnOffsetSetDuringPlaybackMovesEveryLaterStamp) {
    ComPtr<ManualClock> clock(ManualClock::create(0));
    build(ac3InputType(true, 48000), stream.packs, clock.get());
    size_t half = stream.packs.size() / 2;
    // Holding the source after half the packs lets the offset change at a known point; before
    // counts the samples already out then.
    source->setDeliveryLimit(static_cast<long>(half));
    ASSERT_TRUE(SUCCEEDED(control->Pause()));
    ASSERT_TRUE(source->waitForDelivered(half, 30000));
    size_t before = sink->sampleCount();
    ASSERT_EQ(decoderControl->SetTimeOffset(4000000), S_OK);
    // -1 lifts the limit so the rest of the packs flow.
    source->setDeliveryLimit(-1);
    ASSERT_TRUE(sink->waitForEndOfStream(30000));
    std::vector<CapturedSample> got = sink->samples();
    EXPECT_TRUE(capturedPcm(got) == reference.pcm);

    // Against a run without offset: the same frames stamped, later ones moved.
    std::map<size_t, REFERENCE_TIME> early, late;
    // Samples out before the change must carry plain pack times, later ones pack time + 400 ms,
    // even when their bytes were queued before the change.
    for (size_t k = 0; k < got.size(); ++k) {
        if (!got[k].hasStart) continue;
        (k < before ? early : late)[k] = got[k].start;
    }
    ASSERT_FALSE(early.empty());
    ASSERT_FALSE(late.empty());
    for (const auto& [k, t] : early) {
        bool found = false;
        for (const SourceSample& p : stream.packs) found |= p.hasTime && p.start == t;
        EXPECT_TRUE(found) << "frame " << k << " before the change carries a pack time";
    }
    for (const auto& [k, t] : late) {
        bool found = false;
        for (const SourceSample& p : stream.packs) found |= p.hasTime && p.start + 4000000 == t;
        EXPECT_TRUE(found) << "frame " << k << " after the change carries a pack time + 400 ms";
    }
    REFERENCE_TIME offset = 0;
    EXPECT_EQ(decoderControl->GetTimeOffset(&offset), S_OK);
    EXPECT_EQ(offset, 4000000);
}

// A flush empties the ring: what was queued before it never comes out after.
TEST_F(DvdPackTest, AFlushDropsTheQueuedBytes) {
    ComPtr<ManualClock> clock(ManualClock::create(0));
    // The flush is scheduled at pack index at, halfway through the packs.
    size_t at = stream.packs.size() / 2;
    build(ac3InputType(true, 48000), stream.packs, clock.get());
    source->schedule({at, PushSource::Command::Flush});
    pauseToEnd();
    std::vector<CapturedSample> got = sink->samples();
    std::vector<CaptureEvent> events = sink->events();
    size_t beforeFlush = 0;
    bool flushed = false;
    for (const CaptureEvent& e : events) {
        if (e.kind == CaptureEvent::Kind::EndFlush) flushed = true;
        if (e.kind == CaptureEvent::Kind::Sample && !flushed) ++beforeFlush;
    }
    ASSERT_TRUE(flushed);
    // Before the flush: frames wholly inside the first packs' bytes, minus what
    // stayed queued below the threshold.
    ASSERT_GT(beforeFlush, 0u);
    // firstPart is the payload of the packs delivered before the flush; what was still queued then
    // is dropped, so at most head's frames came out, as a prefix of the reference PCM.
    std::vector<uint8_t> firstPart(stream.payload.begin(), stream.payload.begin() + stream.payloadStart[at]);
    ReferenceDecode head = referenceDecode(firstPart);
    ASSERT_LE(beforeFlush, head.frameBytes.size());
    std::vector<uint8_t> pcmBefore = capturedPcm(std::vector<CapturedSample>(got.begin(), got.begin() + beforeFlush));
    EXPECT_TRUE(std::equal(pcmBefore.begin(), pcmBefore.end(), reference.pcm.begin()));
    // After it the decode starts afresh at the next pack: at most the frames
    // of the rest of the stream come out.
    std::vector<uint8_t> rest(stream.payload.begin() + stream.payloadStart[at], stream.payload.end());
    ReferenceDecode tail = referenceDecode(rest);
    // Decoding the rest afresh gives tail.frameBytes.size() frames; the filter must deliver that
    // many or one fewer.
    EXPECT_LE(got.size() - beforeFlush, tail.frameBytes.size());
    EXPECT_GE(got.size() - beforeFlush + 1, tail.frameBytes.size());
    // Still exactly one end of stream despite the flush.
    EXPECT_EQ(sink->endOfStreamCount(), 1u);
}

}  // namespace
