// Picture selection after a flush (full reset: a new sequence header and
// I picture are waited for) and after a new segment (soft reset).
#include "decoder_graph.h"

#include "video/filter/filter_records.h"

namespace {

class ResetTest : public DecoderGraphTest {
protected:
    // Frames received after the first event of the given kind.
    std::vector<CapturedSample> framesAfter(CaptureEvent::Kind kind) {
        std::vector<CapturedSample> all = sink->samples(), after;
        bool seen = false;
        for (const CaptureEvent& e : sink->events()) {
            if (e.kind == kind) seen = true;
            if (seen && e.kind == CaptureEvent::Kind::Sample) after.push_back(all[e.sample]);
        }
        return after;
    }
};

TEST_F(ResetTest, FlushRestartsAtTheNextSequenceWithFreshTimes) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    std::vector<SourceSample> chunks = elementaryStreamChunks(stream, 4096);
    const size_t total = chunks.size();
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), std::move(chunks), MEDIASUBTYPE_RGB32);
    source->schedule({total / 2, PushSource::Command::Flush});
    runToEnd();
    const std::vector<CapturedSample> after = framesAfter(CaptureEvent::Kind::EndFlush);
    ASSERT_FALSE(after.empty());
    // Untimed input: the running time starts again at 0 after the reset.
    EXPECT_EQ(after.front().start, 0);
    for (size_t i = 1; i < after.size(); ++i) EXPECT_EQ(after[i].start, after[i - 1].stop) << i;
    EXPECT_TRUE(filmDetectState.detectArmed);
}

TEST_F(ResetTest, NewSegmentWaitsForAnIntraPictureAndTakesItsRateAtTheNextSequence) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    std::vector<SourceSample> chunks = elementaryStreamChunks(stream, 4096);
    const size_t total = chunks.size();
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), std::move(chunks), MEDIASUBTYPE_RGB32);
    PushSource::ScheduledCommand segment{total / 2, PushSource::Command::NewSegment};
    segment.rate = 2.0;
    source->schedule(segment);
    runToEnd();
    const std::vector<CapturedSample> after = framesAfter(CaptureEvent::Kind::NewSegment);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(videoStreamState.playbackRate, 2.0);
    // The soft reset keeps the opened sequence, so the duration stays.
    for (const CapturedSample& s : after) EXPECT_EQ(s.stop - s.start, 400000);
    EXPECT_EQ(after.front().start, 0);
}

}  // namespace
