// Frame times where several pictures start in one DVD pack: a program of
// small flat pictures, four or five to a pack, through the decoder in its
// graph. Every frame must carry the time ffprobe gives that frame, and be
// that frame (the pictures spell their number in nine boxes along the top).

#include "decoder_graph.h"

#include <cstdlib>
#include <sstream>
#include <string>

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

class PictureTimesTest : public DecoderGraphTest {};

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

    build(mpeg2InputType(MEDIATYPE_DVD_ENCRYPTED_PACK, kWidth, kHeight, 4, 3), std::move(packs), MEDIASUBTYPE_YUY2);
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

}  // namespace
