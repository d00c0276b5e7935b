// Frame times where several pictures start in one DVD pack: a program of
// small flat pictures, four or five to a pack, through the decoder in its
// graph. Every frame must carry the time ffprobe gives that frame, be that
// frame (the pictures spell their number in nine boxes along the top), and
// come out as soon as its data is in.

#include "decoder_graph.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "harness/message_pump.h"

namespace {

constexpr int kWidth = 720, kHeight = 576;
constexpr REFERENCE_TIME kFrame = 400000;  // 25 frames per second

// Box b (from the left) is white when bit b of the frame number is set; the
// buffer is top-down YUY2.
int boxNumber(const std::vector<uint8_t>& yuy2) {
    int number = 0;
    for (int b = 0; b < 9; ++b)
        if (yuy2[(size_t(32) * kWidth + 64 + 72 * b) * 2] > 160) number |= 1 << b;
    return number;
}

// The frames go out timed only near the graph's clock, which a player's
// clock keeps them by running with the stream: the test's clock is moved to
// each timed pack just before it is delivered.
class PictureTimesTest : public DecoderGraphTest {
protected:
    void clockFollowsThePacks(std::vector<REFERENCE_TIME> packTimes) {
        ManualClock* moved = clock.get();
        source->setBeforeDeliver([moved, packTimes](size_t index) {
            if (index < packTimes.size() && packTimes[index] >= 0) moved->setTime(packTimes[index]);
        });
    }
};

// Each pack's time, -1 where it has none.
std::vector<REFERENCE_TIME> packTimes(const std::vector<SourceSample>& packs) {
    std::vector<REFERENCE_TIME> times;
    for (const SourceSample& p : packs) times.push_back(p.hasTime ? p.start : -1);
    return times;
}

TEST_F(PictureTimesTest, EveryFrameOfSmallPicturesCarriesItsOwnTime) {
    std::vector<uint8_t> program, ptsText;
    READ_CORPUS_OR_SKIP("dvd_flat.vob", program);
    READ_CORPUS_OR_SKIP("dvd_flat.pts", ptsText);
    std::vector<REFERENCE_TIME> expected;
    std::istringstream lines(std::string(ptsText.begin(), ptsText.end()));
    for (std::string line; std::getline(lines, line);) expected.push_back(ptsToReferenceTime(std::stoull(line)));
    ASSERT_GT(expected.size(), 300u);

    std::vector<SourceSample> packs = dvdPacks(program, kVideoPacks);
    ASSERT_FALSE(packs.empty());
    // That the stream is what the case needs: far fewer timed packs than
    // pictures, so most pictures share a pack with the one that has its time.
    size_t timed = 0;
    for (const SourceSample& p : packs) timed += p.hasTime ? 1 : 0;
    ASSERT_LT(timed * 2, expected.size());

    const std::vector<REFERENCE_TIME> times = packTimes(packs);
    build(mpeg2InputType(MEDIATYPE_DVD_ENCRYPTED_PACK, kWidth, kHeight, 4, 3), std::move(packs), MEDIASUBTYPE_YUY2);
    clockFollowsThePacks(times);
    runToEnd();

    // The decoder shows the last picture too, which ffprobe leaves out.
    const std::vector<CapturedSample> frames = sink->samples();
    ASSERT_GE(frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_GE(frames[i].bytes.size(), size_t(kWidth) * kHeight * 2) << "frame " << i;
        ASSERT_EQ(boxNumber(frames[i].bytes), int(i)) << "frame " << i << " is another picture";
        ASSERT_TRUE(frames[i].hasStart) << "frame " << i;
        EXPECT_LT(std::llabs(frames[i].start - expected[i]), kFrame / 2)
            << "frame " << i << " at " << frames[i].start << ", ffprobe's time " << expected[i];
    }
}

// Per pack, how many pictures are wholly in once that pack is: a picture
// ends at the next picture, sequence header, GOP or sequence end code.
std::vector<size_t> wholePicturesAfterEachPack(const std::vector<SourceSample>& packs) {
    std::vector<size_t> counts;
    std::vector<uint8_t> es;
    bool inPicture = false;
    size_t whole = 0, scanned = 0;
    for (const SourceSample& p : packs) {
        const std::vector<uint8_t> payload = videoPayloadOfPacks({p});
        es.insert(es.end(), payload.begin(), payload.end());
        for (; scanned + 4 <= es.size(); ++scanned) {
            if (es[scanned] != 0 || es[scanned + 1] != 0 || es[scanned + 2] != 1) continue;
            const uint8_t value = es[scanned + 3];
            if (value != 0x00 && value != 0xB3 && value != 0xB7 && value != 0xB8) continue;
            if (inPicture) ++whole;
            inPicture = value == 0x00;
        }
        counts.push_back(whole);
    }
    return counts;
}

// The pictures fill a small part of the VBV buffer (the whole program is a
// few seconds of it): each must come out as soon as the pack that ends it
// is in, never only when the buffer has filled seconds of stream later.
TEST_F(PictureTimesTest, EachSmallPictureComesOutOnceThePackEndingItIsIn) {
    std::vector<uint8_t> program;
    READ_CORPUS_OR_SKIP("dvd_flat.vob", program);
    std::vector<SourceSample> packs = dvdPacks(program, kVideoPacks);
    ASSERT_FALSE(packs.empty());
    const std::vector<size_t> whole = wholePicturesAfterEachPack(packs);
    ASSERT_GT(whole.back(), 300u);
    const size_t packCount = packs.size();
    const std::vector<REFERENCE_TIME> times = packTimes(packs);

    build(mpeg2InputType(MEDIATYPE_DVD_ENCRYPTED_PACK, kWidth, kHeight, 4, 3), std::move(packs), MEDIASUBTYPE_YUY2);
    clockFollowsThePacks(times);
    // The packs one at a time: once each is taken, the frames of all but the
    // newest reference picture it completes are out (the first picture opens
    // the stream unshown). The streaming frames carry times; a still the
    // timer may show in the pauses carries none.
    source->setDeliveryLimit(0);
    ASSERT_EQ(control->Run(), S_OK);
    for (size_t p = 0; p < packCount; ++p) {
        source->setDeliveryLimit(long(p + 1));
        ASSERT_TRUE(source->waitForDelivered(p + 1, 30000)) << "pack " << p << " not taken";
        const size_t due = whole[p] > 1 ? whole[p] - 1 : 0;
        ASSERT_TRUE(pumpMessagesUntil([&] { return sink->timedSampleCount() >= due; }, 30000))
            << "after pack " << p << " of " << packCount << " only " << sink->timedSampleCount() << " of the " << due
            << " frames wholly sent are out";
    }
    source->setDeliveryLimit(-1);
    ASSERT_TRUE(pumpMessagesUntil([&] { return sink->endOfStreamCount() > 0; }, 60000)) << "no end of stream";
    std::vector<CapturedSample> frames;
    for (CapturedSample& f : sink->samples())
        if (f.hasStart) frames.push_back(std::move(f));
    ASSERT_GE(frames.size(), whole.back());
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_GE(frames[i].bytes.size(), size_t(kWidth) * kHeight * 2) << "frame " << i;
        ASSERT_EQ(boxNumber(frames[i].bytes), int(i)) << "frame " << i << " is another picture";
    }
}

}  // namespace
