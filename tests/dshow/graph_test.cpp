// Our push source, the pass-through transform built on CTransformFilter and
// the capturing sink in Wine's own Filter Graph Manager: connection, state
// changes, seeking, flushes, new segments, end of stream, refusals and
// blocked delivery, with every sample accounted for.
#include <functional>
#include <thread>

#include "harness/capture_sink.h"
#include "harness/manual_clock.h"
#include "harness/message_pump.h"
#include "harness/push_source.h"
#include "test_support.h"

#include <dvdmedia.h>

namespace {

// Frame length in REFERENCE_TIME units of 100 ns: 400000 is 40 ms, so chunk i of an all-timed
// corpus starts at i × 40 ms.
constexpr REFERENCE_TIME kFrame = 400000;
// Common timeout for the waits below; 300 is used where a wait is expected to run out.
constexpr DWORD kWait = 20000;

// Chunks of a real MPEG-2 stream with a mix of times and flags; with
// allTimed, every chunk i starts at i frames and lasts one frame.
std::vector<SourceSample> corpusChunks(const std::vector<uint8_t>& stream, size_t count, bool allTimed) {
    std::vector<SourceSample> chunks = elementaryStreamChunks(stream, 4096);
    // count only caps the number of chunks, so passing stream.size() keeps them all.
    chunks.resize(std::min(count, chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i) {
        SourceSample& c = chunks[i];
        // Without allTimed, every third chunk (i = 2, 5, 8, …) has no time, and only even chunks
        // have a stop: chunk 0 runs 0 to 400000, chunk 1 starts at 400000 with no stop, chunk 2 is
        // untimed, and chunk 4 runs 1600000 to 2000000.
        if (allTimed || i % 3 != 2) {
            c.hasTime = true;
            c.start = static_cast<REFERENCE_TIME>(i) * kFrame;
            c.hasStop = allTimed || i % 2 == 0;
            c.stop = c.start + kFrame;
        }
        // Sync points fall on every fourth chunk; only chunk 7 is a discontinuity, so it shows up
        // only when eight or more chunks are kept.
        c.syncPoint = i % 4 == 0;
        c.discontinuity = i == 7;
    }
    return chunks;
}

// Each test gets a fresh graph manager, transform, stats interface and sink from SetUp; the source
// differs per test and joins them in build.
class GraphTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ASSERT_TRUE(library.load());
        ASSERT_EQ(
            CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
            S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, transform.outVoid()), S_OK);
        ASSERT_EQ(transform->QueryInterface(IID_IPassThroughStats, stats.outVoid()), S_OK);
        sink.reset(CaptureSink::create());
        ASSERT_TRUE(sink);
    }

    // Stopping first ends streaming before any reference goes; canUnloadNow is asked only after
    // every pointer into the library is released, and only when the library exposes it.
    void TearDown() override {
        if (control) control->Stop();
        control.reset();
        stats.reset();
        transform.reset();
        source.reset();
        sink.reset();
        graph.reset();
        // Nothing of the test library may outlive the graph.
        if (library.canUnloadNow) {
            EXPECT_EQ(library.canUnloadNow(), S_OK) << "leaked objects of the filter library";
        }
        ComTest::TearDown();
    }

    // Source, transform and sink added to the graph and connected through
    // IGraphBuilder::Connect.
    void build(const CMediaType& type, std::vector<SourceSample> samples,
               const std::function<void(PushSource&)>& prepare = {}) {
        // prepare runs before the source joins the graph, so anything it schedules is in place
        // before streaming starts.
        source.reset(PushSource::create(type, std::move(samples)));
        ASSERT_TRUE(source);
        if (prepare) prepare(*source.get());
        ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
        ASSERT_EQ(graph->AddFilter(transform.get(), L"pass-through"), S_OK);
        ASSERT_EQ(graph->AddFilter(sink.get(), L"sink"), S_OK);
        ComPtr<IPin> in, out;
        ASSERT_EQ(transform->FindPin(L"In", in.out()), S_OK);
        ASSERT_EQ(transform->FindPin(L"Out", out.out()), S_OK);
        // Connections go through the graph manager's Connect rather than pin to pin, as a real
        // graph would build them.
        ASSERT_EQ(graph->Connect(source->GetPin(0), in.get()), S_OK);
        ASSERT_EQ(graph->Connect(out.get(), sink->GetPin(0)), S_OK);
    }

    PassThroughCounts counts() {
        // Zero-initialised, so the counts read as zero if GetCounts fills nothing.
        PassThroughCounts c{};
        stats->GetCounts(&c);
        return c;
    }

    // Every captured sample from `first` on is the source's sample first + i,
    // with times moved back by `offset`; the first one also flagged as a
    // discontinuity, as each streaming run starts with one.
    void expectSamplesMatch(const std::vector<CapturedSample>& got, size_t from, size_t first, REFERENCE_TIME offset) {
        const std::vector<SourceSample>& sent = source->samples();
        // Counts must agree before any element is compared: in the seek test, 40 captured minus 10
        // gives 30, and 50 sent minus 20 gives 30.
        ASSERT_EQ(got.size() - from, sent.size() - first);
        for (size_t i = from; i < got.size(); ++i) {
            const SourceSample& s = sent[first + (i - from)];
            SCOPED_TRACE(::testing::Message() << "sample " << first + (i - from));
            EXPECT_TRUE(got[i].bytes == s.bytes);
            EXPECT_EQ(got[i].hasStart, s.hasTime);
            if (s.hasTime) {
                // Times shift back by offset: after a seek to 20 frames, source sample 20, stamped
                // 8000000, must arrive at 0.
                EXPECT_EQ(got[i].start, s.start - offset);
                EXPECT_EQ(got[i].hasStop, s.hasStop);
                if (s.hasStop) {
                    EXPECT_EQ(got[i].stop, s.stop - offset);
                }
            }
            EXPECT_EQ(got[i].syncPoint, s.syncPoint);
            // Besides its own flag, the first sample of each run, at index from, must carry a
            // discontinuity.
            EXPECT_EQ(got[i].discontinuity, s.discontinuity || i == from);
        }
    }

    TestTransformLibrary library;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IBaseFilter> transform;
    ComPtr<IPassThroughStats> stats;
    ComPtr<PushSource> source;
    ComPtr<CaptureSink> sink;
};

TEST_F(GraphTest, ConnectsWithTheSourceTypeOnBothSides) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    CMediaType type = mpeg2VideoType();
    build(type, corpusChunks(stream, 8, false));

    for (IPin* pin : {static_cast<IPin*>(source->GetPin(0)), static_cast<IPin*>(sink->GetPin(0))}) {
        AM_MEDIA_TYPE connected{};
        ASSERT_EQ(pin->ConnectionMediaType(&connected), S_OK);
        // Both ends see the source's type, so the transform passes it through unchanged.
        EXPECT_TRUE(CMediaType(connected) == type);
        FreeMediaType(connected);
    }
    ComPtr<IPin> out;
    ASSERT_EQ(transform->FindPin(L"Out", out.out()), S_OK);
    CMediaType other = rgb32VideoType(64, 48, kFrame);
    EXPECT_EQ(out->QueryAccept(&other), S_FALSE) << "CheckTransform refuses a different output type";
    EXPECT_EQ(out->QueryAccept(&type), S_OK);

    // The connected peer may hand the sink a new type; anybody else may not.
    IPin* sinkPin = sink->GetPin(0);
    // The output pin is the sink's peer, so this reconnection to another type succeeds and is
    // logged as a Reconnect event.
    EXPECT_EQ(sinkPin->ReceiveConnection(out.get(), &other), S_OK);
    AM_MEDIA_TYPE changed{};
    ASSERT_EQ(sinkPin->ConnectionMediaType(&changed), S_OK);
    EXPECT_TRUE(CMediaType(changed) == other);
    FreeMediaType(changed);
    // The source pin is not the peer, so the same call from it is refused.
    EXPECT_EQ(sinkPin->ReceiveConnection(source->GetPin(0), &type), VFW_E_ALREADY_CONNECTED);
    ASSERT_FALSE(sink->events().empty());
    EXPECT_EQ(sink->events().back().kind, CaptureEvent::Kind::Reconnect);

    // Connections change only while stopped.
    ASSERT_EQ(control->Pause(), S_OK);
    EXPECT_EQ(out->Disconnect(), VFW_E_NOT_STOPPED);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(graph->Disconnect(out.get()), S_OK);
    EXPECT_EQ(graph->Disconnect(sink->GetPin(0)), S_OK);
    EXPECT_EQ(out->Disconnect(), S_FALSE) << "nothing left to disconnect";

    // A sink that takes audio only cannot be connected to a video stream.
    sink->acceptOnly(MEDIATYPE_Audio);
    EXPECT_TRUE(FAILED(graph->ConnectDirect(out.get(), sink->GetPin(0), nullptr)));
    sink->acceptOnly(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO);
    // ConnectDirect with no type lets the pins negotiate; it fails while the sink wants audio only
    // and succeeds once it takes MPEG-2 video.
    EXPECT_EQ(graph->ConnectDirect(out.get(), sink->GetPin(0), nullptr), S_OK);
}

// The output pin takes the downstream allocator with the downstream
// requirements, or makes its own when downstream offers none.
TEST_F(GraphTest, OutputAllocatorFollowsTheDownstreamPin) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    struct Case {
        const char* what;
        bool offered;
    };
    for (Case c : {Case{"downstream allocator", true}, Case{"own allocator", false}}) {
        SCOPED_TRACE(c.what);
        // From the second case on, the previous filters are removed and a fresh sink is made,
        // while the transform is reused.
        if (source) {
            graph->RemoveFilter(source.get());
            graph->RemoveFilter(transform.get());
            graph->RemoveFilter(sink.get());
            sink.reset(CaptureSink::create());
            ASSERT_TRUE(sink);
        }
        // Three buffers, no size asked, alignment 16 and prefix 8; the output pin must keep
        // alignment and prefix exactly, and give at least three buffers of at least 4096 bytes.
        ALLOCATOR_PROPERTIES wanted{3, 0, 16, 8};
        sink->setAllocatorRequirements(wanted);
        sink->offerAllocator(c.offered);
        build(mpeg2VideoType(), corpusChunks(stream, 10, false));
        ALLOCATOR_PROPERTIES got{};
        ASSERT_TRUE(sink->connectedAllocator(got)) << "the sink was told no allocator";
        EXPECT_GE(got.cBuffers, 3);
        EXPECT_GE(got.cbBuffer, 4096);
        EXPECT_EQ(got.cbAlign, 16);
        EXPECT_EQ(got.cbPrefix, 8);
        // Streaming must work the same whichever allocator was chosen.
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_TRUE(waitForCompletion(graph.get(), kWait));
        expectSamplesMatch(sink->samples(), 0, 0, 0);
        ASSERT_EQ(control->Stop(), S_OK);
    }
}

TEST_F(GraphTest, RunsToEndOfStreamWithEverySampleAccountedFor) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    // The whole stream, so that the bytes that arrive are the file.
    std::vector<SourceSample> chunks = corpusChunks(stream, stream.size(), false);
    size_t count = chunks.size();
    build(mpeg2VideoType(), std::move(chunks));

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(waitForCompletion(graph.get(), kWait)) << "no EC_COMPLETE";
    std::vector<CapturedSample> got = sink->samples();
    expectSamplesMatch(got, 0, 0, 0);
    std::vector<uint8_t> joined;
    for (const CapturedSample& s : got) joined.insert(joined.end(), s.bytes.begin(), s.bytes.end());
    // Joining the captured bytes in order must rebuild the file, so nothing was lost, duplicated
    // or reordered.
    EXPECT_TRUE(joined == stream);
    EXPECT_EQ(sink->endOfStreamCount(), 1u);

    PassThroughCounts c = counts();
    EXPECT_EQ(c.startStreaming, 1);
    // Streaming has started once and not yet stopped; Stop below brings stopStreaming to 1.
    EXPECT_EQ(c.stopStreaming, 0);
    EXPECT_EQ(c.received, static_cast<LONG>(count));
    EXPECT_EQ(c.endOfStream, 1);
    // One new segment per run, sent at its start.
    EXPECT_EQ(c.newSegment, 1);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(counts().stopStreaming, 1);
}

TEST_F(GraphTest, DvdPacksPassWithTheTimesOfTheirPts) {
    std::vector<uint8_t> program;
    READ_CORPUS_OR_SKIP("dvd_program.vob", program);
    // A DVD pack type with an MPEG-2 video subtype and a format block sized for MPEG2VIDEOINFO,
    // whose contents are not set here.
    CMediaType type(&MEDIATYPE_DVD_ENCRYPTED_PACK);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    type.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO));
    std::vector<SourceSample> packs = dvdPacks(program, kVideoPacks);
    size_t count = packs.size();
    build(type, std::move(packs));
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(waitForCompletion(graph.get(), kWait));
    // Packs must arrive unchanged, with the times the source stamped on them.
    expectSamplesMatch(sink->samples(), 0, 0, 0);
    EXPECT_EQ(counts().received, static_cast<LONG>(count));
}

// The video decoder's still timer relies on this: streaming starts on the
// thread that pauses or runs the graph, and a thread timer set there fires
// only while that thread pumps messages.
TEST_F(GraphTest, StreamingStartsOnTheGraphThreadWhoseTimersNeedThePump) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    build(mpeg2VideoType(), corpusChunks(stream, 4, false));
    ASSERT_EQ(control->Pause(), S_OK);
    // Streaming starts inside Pause, on this test's own thread.
    EXPECT_EQ(counts().streamingStartThread, GetCurrentThreadId());
    // With no message pump on this thread, no tick may arrive during 200 ms of sleep.
    Sleep(200);
    EXPECT_EQ(counts().timerTicks, 0) << "a thread timer without a message pump";
    EXPECT_TRUE(pumpMessagesUntil([&] { return counts().timerTicks >= 3; }, kWait));
    ASSERT_EQ(control->Stop(), S_OK);
    // After Stop, the tick count must hold still through another 200 ms of pumping.
    LONG ticks = counts().timerTicks;
    pumpMessagesFor(200);
    EXPECT_EQ(counts().timerTicks, ticks) << "the timer ends with streaming";
}

TEST_F(GraphTest, StreamTimeFollowsTheGraphClock) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    // The clock starts at 50000000, five seconds in 100 ns units, and is set by hand with setTime.
    ComPtr<ManualClock> clock(ManualClock::create(50000000));
    ASSERT_TRUE(clock);
    build(mpeg2VideoType(), corpusChunks(stream, 4, false));
    ComPtr<IMediaFilter> graphFilter;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaFilter, graphFilter.outVoid()), S_OK);
    // The graph passes this clock to its filters; both the sink and the transform are checked for
    // it.
    ASSERT_EQ(graphFilter->SetSyncSource(clock.get()), S_OK);

    REFERENCE_TIME streamTime = 0;
    EXPECT_EQ(sink->StreamTime(streamTime), S_OK) << "the graph hands its clock to every filter";
    ComPtr<IMediaFilter> transformFilter;
    ASSERT_EQ(transform->QueryInterface(IID_IMediaFilter, transformFilter.outVoid()), S_OK);
    ComPtr<IReferenceClock> used;
    ASSERT_EQ(transformFilter->GetSyncSource(used.out()), S_OK);
    EXPECT_EQ(used.get(), static_cast<IReferenceClock*>(clock.get()));

    ASSERT_EQ(control->Run(), S_OK);
    // m_tStart is the base time Run gave the sink; stream time is clock time minus it.
    REFERENCE_TIME start = sink->m_tStart;
    EXPECT_GE(start, 50000000) << "streams start at or after the clock time of Run";
    // Setting the clock 12345 past the base time must give a stream time of exactly 12345.
    clock->setTime(start + 12345);
    ASSERT_EQ(sink->StreamTime(streamTime), S_OK);
    EXPECT_EQ(streamTime, 12345);
    ASSERT_EQ(control->Stop(), S_OK);
    ASSERT_EQ(graphFilter->SetSyncSource(nullptr), S_OK);
    // With the clock taken away, the sink has no stream time at all.
    EXPECT_EQ(sink->StreamTime(streamTime), VFW_E_NO_CLOCK);
}

TEST_F(GraphTest, PauseRunStopAndRunAgainRestartStreaming) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    build(mpeg2VideoType(), corpusChunks(stream, 40, false));

    // Paused, the stream flows through to the sink but the graph is not complete.
    ASSERT_EQ(control->Pause(), S_OK);
    // Pausing starts streaming and the whole stream reaches the sink, yet EC_COMPLETE must wait
    // for Run; 300 is a short wait meant to run out.
    EXPECT_EQ(counts().startStreaming, 1);
    ASSERT_TRUE(sink->waitForEndOfStream(kWait));
    EXPECT_FALSE(waitForCompletion(graph.get(), 300)) << "complete before running";
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(waitForCompletion(graph.get(), kWait));
    expectSamplesMatch(sink->samples(), 0, 0, 0);

    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(counts().stopStreaming, 1);
    ASSERT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(counts().stopStreaming, 1) << "stopping twice stops streaming once";

    sink->clear();
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(waitForCompletion(graph.get(), kWait));
    // The second run resends all 40 samples from the start.
    expectSamplesMatch(sink->samples(), 0, 0, 0);
    PassThroughCounts c = counts();
    EXPECT_EQ(c.startStreaming, 2);
    // Totals span both runs: 40 samples and one end of stream each.
    EXPECT_EQ(c.received, 80);
    EXPECT_EQ(c.endOfStream, 2);
}

TEST_F(GraphTest, SeekingFlushesAndRestartsFromTheNewPosition) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    build(mpeg2VideoType(), corpusChunks(stream, 50, true));
    // The source stops after ten samples, so the seek below lands at a known point; -1 at the
    // restart lifts the limit.
    source->setDeliveryLimit(10);

    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaSeeking, seeking.outVoid()), S_OK);
    LONGLONG duration = 0;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    // 50 chunks of one frame each: 50 × 400000 = 20000000.
    EXPECT_EQ(duration, 50 * kFrame) << "the duration comes from the source through both pass-throughs";

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(sink->waitForSamples(10, kWait));
    LONGLONG target = 20 * kFrame;
    // Target 20 frames, 8000000, so delivery resumes at chunk 20.
    ASSERT_EQ(seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    source->setDeliveryLimit(-1);
    ASSERT_TRUE(waitForCompletion(graph.get(), kWait));

    std::vector<CaptureEvent> events = sink->events();
    std::vector<CaptureEvent::Kind> kinds;
    for (const CaptureEvent& e : events) kinds.push_back(e.kind);
    using K = CaptureEvent::Kind;
    // 45 events: the first segment, 10 samples, the flush pair, the new segment at index 13, the
    // 30 samples from chunk 20 to 49, then end of stream.
    std::vector<K> expected{K::NewSegment};
    expected.insert(expected.end(), 10, K::Sample);
    expected.insert(expected.end(), {K::BeginFlush, K::EndFlush, K::NewSegment});
    expected.insert(expected.end(), 30, K::Sample);
    expected.push_back(K::EndOfStream);
    ASSERT_EQ(kinds, expected);
    EXPECT_EQ(events[0].start, 0);
    EXPECT_EQ(events[13].start, target) << "the new segment starts at the seek position";
    EXPECT_EQ(events[13].rate, 1.0);

    std::vector<CapturedSample> got = sink->samples();
    // 40 samples: the first ten, then chunks 20 to 49.
    ASSERT_EQ(got.size(), 40u);
    std::vector<CapturedSample> before(got.begin(), got.begin() + 10);
    std::vector<CapturedSample> after(got.begin() + 10, got.end());
    // Samples before the seek are the first ten; after it, those from the
    // target on, timed from the new segment's start.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(before[i].bytes == source->samples()[i].bytes);
    expectSamplesMatch(got, 10, 20, target);

    PassThroughCounts c = counts();
    EXPECT_EQ(c.beginFlush, 1);
    EXPECT_EQ(c.endFlush, 1);
    EXPECT_EQ(c.newSegment, 2);
    // segmentStart holds the start of the latest segment, the seek target.
    EXPECT_EQ(c.segmentStart, target);
    EXPECT_EQ(c.endOfStream, 1);
}

TEST_F(GraphTest, ScheduledFlushAndNewSegmentReachTheSinkInOrder) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    std::vector<SourceSample> chunks = corpusChunks(stream, 12, true);
    // Commands at index 5 fire before chunk 5 is sent, flush first and then a segment from 1234 to
    // 5678 at rate 2.0; the end of stream at 9 cuts off chunks 9 to 11.
    build(mpeg2VideoType(), chunks, [](PushSource& prepared) {
        prepared.schedule({5, PushSource::Command::Flush});
        prepared.schedule({5, PushSource::Command::NewSegment, 1234, 5678, 2.0});
        prepared.schedule({9, PushSource::Command::EndOfStream});
    });

    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_TRUE(waitForCompletion(graph.get(), kWait));
    using K = CaptureEvent::Kind;
    std::vector<CaptureEvent> events = sink->events();
    std::vector<K> kinds;
    for (const CaptureEvent& e : events) kinds.push_back(e.kind);
    std::vector<K> expected{K::NewSegment, K::Sample,     K::Sample, K::Sample, K::Sample, K::Sample, K::BeginFlush,
                            K::EndFlush,   K::NewSegment, K::Sample, K::Sample, K::Sample, K::Sample, K::EndOfStream};
    ASSERT_EQ(kinds, expected);
    // Index 8 is the scheduled segment: first segment, five samples, flush pair, then it.
    EXPECT_EQ(events[8].start, 1234);
    EXPECT_EQ(events[8].stop, 5678);
    EXPECT_EQ(events[8].rate, 2.0);
    std::vector<CapturedSample> got = sink->samples();
    ASSERT_EQ(got.size(), 9u);
    // The nine samples are chunks 0 to 8 in order; chunks 9 to 11 were never sent.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i].bytes == chunks[i].bytes) << i;
    PassThroughCounts c = counts();
    EXPECT_EQ(c.beginFlush, 1);
    EXPECT_EQ(c.endFlush, 1);
    EXPECT_EQ(c.newSegment, 2);
    EXPECT_EQ(c.segmentRate, 2.0);
    EXPECT_EQ(c.received, 9);
}

TEST_F(GraphTest, RefusalsDownstreamReachTheSourceThroughTheTransform) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    build(mpeg2VideoType(), corpusChunks(stream, 20, false));

    struct Case {
        HRESULT refusal;
        bool endOfStream;  // a source ends its stream when told to stop
    };
    // E_FAIL, an error, ends delivery without any end of stream.
    for (Case c : {Case{S_FALSE, true}, Case{E_FAIL, false}}) {
        SCOPED_TRACE(::testing::Message() << "refusal 0x" << std::hex << c.refusal);
        sink->clear();
        sink->refuseWith(c.refusal);
        // The transform lives across both cases, so received is compared with its value before
        // this run.
        LONG receivedBefore = counts().received;
        ASSERT_EQ(control->Run(), S_OK);
        ASSERT_TRUE(source->waitUntilFinished(kWait));
        std::vector<HRESULT> results = source->deliverResults();
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back(), c.refusal) << "the transform passes the refusal upstream";
        // The sink refuses the first sample it gets and keeps nothing, and the transform saw just
        // that one.
        EXPECT_EQ(sink->refusedCount(), 1u);
        EXPECT_EQ(sink->sampleCount(), 0u);
        EXPECT_EQ(counts().received, receivedBefore + 1) << "one sample transformed, then delivery stopped";
        EXPECT_EQ(sink->endOfStreamCount(), c.endOfStream ? 1u : 0u);
        ASSERT_EQ(control->Stop(), S_OK);
    }
}

// Stopping must not deadlock while the streaming thread is stuck downstream:
// waiting inside Receive, or waiting for an output buffer the sink keeps.
TEST_F(GraphTest, StopReleasesAStreamingThreadBlockedDownstream) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    build(mpeg2VideoType(), corpusChunks(stream, 30, false));

    for (bool holdBuffers : {false, true}) {
        SCOPED_TRACE(holdBuffers ? "buffers held" : "receive blocked");
        sink->clear();
        if (holdBuffers) {
            sink->holdBuffers(true);
        } else {
            sink->blockReceive(true);
        }
        ASSERT_EQ(control->Run(), S_OK);
        if (holdBuffers) {
            // The transform's two output buffers are both kept by the sink.
            ASSERT_TRUE(sink->waitForSamples(2, kWait));
            pumpMessagesFor(200);
            EXPECT_EQ(sink->sampleCount(), 2u) << "no third buffer without a release";
            EXPECT_EQ(sink->heldBufferCount(), 2u);
        } else {
            ASSERT_TRUE(sink->waitForBlockedReceive(kWait));
        }
        HRESULT stopped = E_PENDING;
        // Stop runs on its own COM thread so that this thread can keep pumping messages meanwhile;
        // stopped stays E_PENDING until Stop returns.
        std::thread stopper([&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            stopped = control->Stop();
            CoUninitialize();
        });
        bool done = pumpMessagesUntil([&] { return stopped != E_PENDING; }, kWait);
        if (!done) {
            // Free the thread so that the test can end, then fail.
            sink->holdBuffers(false);
            sink->releaseHeldBuffers();
            sink->blockReceive(false);
        }
        // The thread is joined before any assertion can return, so it never outlives the locals it
        // captured by reference.
        stopper.join();
        ASSERT_TRUE(done) << "Stop deadlocked";
        EXPECT_EQ(stopped, S_OK);
        EXPECT_TRUE(source->waitUntilFinished(kWait));
        EXPECT_EQ(sink->heldBufferCount(), 0u) << "a stopped sink gives its buffers back";
        // Holding is switched off for the next case; the sink still gave back held buffers on
        // Stop.
        sink->holdBuffers(false);
    }
    // One stopStreaming per case.
    EXPECT_EQ(counts().stopStreaming, 2);
}

TEST_F(GraphTest, QualityMessagesArePassedUpstreamUnlessTheTransformTakesThem) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("dvd_program.video.m2v", stream);
    build(mpeg2VideoType(), corpusChunks(stream, 4, false));
    ComPtr<IPin> out;
    ASSERT_EQ(transform->FindPin(L"Out", out.out()), S_OK);
    ComPtr<IQualityControl> quality;
    ASSERT_EQ(out->QueryInterface(IID_IQualityControl, quality.outVoid()), S_OK);
    // Famine, proportion 800 per 1000, Late -100000 (10 ms early in 100 ns units), timestamp 0.
    Quality message{Famine, 800, -100000, 0};
    // The source pin takes no quality messages, so passing one on fails there.
    EXPECT_EQ(quality->Notify(sink.get(), message), E_NOTIMPL);
    // Once the transform takes quality messages itself, Notify succeeds without reaching the
    // source.
    stats->ConsumeQuality(TRUE);
    EXPECT_EQ(quality->Notify(sink.get(), message), S_OK);
    // Both messages are counted, the one passed on and the one kept.
    EXPECT_EQ(counts().qualityMessages, 2);
}

}  // namespace
