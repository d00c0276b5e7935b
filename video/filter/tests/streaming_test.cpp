// Corpus streams through the decoder into a capturing sink: every frame in
// display order, equal to the engine's own frame through the reference
// converter, with its time.

#include "decoder_graph.h"

#include "video/filter/converters/logo_stamp.h"

#include <dvdmedia.h>

namespace {

// Buffer rows 1 to 9, pixels W - 72 to W - 9 of a top-down YUY2 frame.
void clearLogoArea(std::vector<uint8_t>& frame, int width, int height) {
    for (int row = 1; row <= 9 && row < height; ++row)
        std::fill_n(frame.begin() + row * width * 2 + (width - 72) * 2, 128, 0);
}

struct StreamCase {
    const char* file;
    bool packs;
    const GUID* subtype;
    const char* name;
};

class StreamingTest : public DecoderGraphTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamingTest, FramesEqualTheEngineFramesInDisplayOrderWithTheirTimes) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> file;
    READ_CORPUS_OR_SKIP(c.file, file);
    std::vector<SourceSample> samples = c.packs ? dvdPacks(file, kVideoPacks) : elementaryStreamChunks(file, 4096);
    ASSERT_FALSE(samples.empty());
    const OracleDecode oracle = decodeWithEngine(c.packs ? videoPayloadOfPacks(samples) : file);
    ASSERT_GT(oracle.frames.size(), 10u);
    const int width = oracle.codedWidth, height = oracle.codedHeight;  // the corpus sizes are multiples of 16
    const CMediaType input =
        mpeg2InputType(c.packs ? MEDIATYPE_DVD_ENCRYPTED_PACK : MEDIATYPE_Video, width, height, 4, 3);
    build(input, std::move(samples), *c.subtype);
    runToEnd();

    std::vector<CapturedSample> frames = sink->samples();
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(videoOut->ConnectionMediaType(&connected), S_OK);
    ASSERT_EQ(frames.size(), oracle.frames.size());
    const bool yuy2 = *c.subtype == MEDIASUBTYPE_YUY2;
    const REFERENCE_TIME duration = 400000;  // 25 frames per second
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> expected = referenceConversion(oracle.frames[i], oracle, connected, width, height);
        ASSERT_GE(frames[i].bytes.size(), expected.size()) << "frame " << i;
        std::vector<uint8_t> got(frames[i].bytes.begin(), frames[i].bytes.begin() + static_cast<long>(expected.size()));
        if (yuy2) {
            // The drained frames carry the logo: the last one always does, the
            // others are compared beside it.
            if (i + 1 == frames.size()) {
                vfilter::stampLogo(vfilter::LogoTarget{0, width * 2, width, height, expected.data(), expected.size()});
            } else {
                clearLogoArea(got, width, height);
                clearLogoArea(expected, width, height);
            }
        }
        ASSERT_TRUE(got == expected) << "frame " << i;
        ASSERT_TRUE(frames[i].hasStart) << "frame " << i;
        EXPECT_EQ(frames[i].stop - frames[i].start, duration) << "frame " << i;
        if (i > 0) {
            EXPECT_EQ(frames[i].start, frames[i - 1].stop) << "frame " << i;
        }
    }
    // The first frame shown is the first I picture, at its PTS (0 for the
    // untimed elementary stream).
    const REFERENCE_TIME firstStart = c.packs ? source->samples().front().start : 0;
    EXPECT_EQ(frames.front().start, firstStart);
    FreeMediaType(connected);
}

const StreamCase kCases[] = {
    {"ipb_progressive.m2v", false, &MEDIASUBTYPE_YUY2, "es_yuy2"},
    {"ipb_progressive.m2v", false, &MEDIASUBTYPE_RGB32, "es_rgb32"},
    {"ipb_interlaced.m2v", false, &MEDIASUBTYPE_RGB32, "interlaced_rgb32"},
    {"dvd_program.vob", true, &MEDIASUBTYPE_YUY2, "dvd_yuy2"},
    {"dvd_program.vob", true, &MEDIASUBTYPE_RGB32, "dvd_rgb32"},
};

INSTANTIATE_TEST_SUITE_P(Corpus, StreamingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
