// Film detection on a stream whose pictures carry repeat_first_field: the
// first such frame switches line blending off and lengthens the frames that
// follow by a quarter.
#include "decoder_graph.h"

#include "video/filter/filter_records.h"

namespace {

// Sets repeat_first_field in every picture coding extension: bit 30 after
// the extension start code (4-bit id, four f_codes, intra_dc_precision,
// picture_structure and six flags before it).
size_t setRepeatFirstField(std::vector<uint8_t>& s) {
    size_t patched = 0;
    for (size_t i = 0; i + 8 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0xB5 && (s[i + 4] >> 4) == 8 &&
            (s[i + 6] & 0x03) == 0x03) {  // frame pictures only
            s[i + 7] |= 0x02;
            ++patched;
        }
    return patched;
}

class FilmDetectionTest : public DecoderGraphTest {
protected:
    void TearDown() override {
        decoderControl->setDeinterlaceMode(0);
        decoderControl->setFilmDetection(0);
        DecoderGraphTest::TearDown();
    }
};

TEST_F(FilmDetectionTest, FirstRepeatFirstFieldFrameLengthensTheFollowingFrames) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    ASSERT_GT(setRepeatFirstField(stream), 10u);
    decoderControl->setDeinterlaceMode(0);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    runToEnd();
    EXPECT_TRUE(filmDetectState.filmDetected);
    EXPECT_FALSE(filmDetectState.blendAllowed);
    EXPECT_FALSE(filmDetectState.detectArmed);
    const std::vector<CapturedSample> frames = sink->samples();
    ASSERT_GT(frames.size(), 3u);
    // The frame that detects film keeps the stop time it was given.
    EXPECT_EQ(frames[0].stop - frames[0].start, 400000);
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].stop - frames[i].start, 500000) << i;
}

TEST_F(FilmDetectionTest, PlainStreamDetectsNoFilm) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    decoderControl->setDeinterlaceMode(0);
    build(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 4096), MEDIASUBTYPE_RGB32);
    runToEnd();
    EXPECT_FALSE(filmDetectState.filmDetected);
    EXPECT_TRUE(filmDetectState.blendAllowed);
}

}  // namespace
