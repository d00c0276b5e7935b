// Intra-only corpus streams through the whole engine, judged against
// ffmpeg's decode: the same number of frames, DC-only pictures identical,
// and every frame within a measured PSNR of ffmpeg's.
//
// The remaining difference is the engine's own fixed-point transform (the
// rounded row table, the 16-bit column pass and its 14-bit constants) against
// ffmpeg's more precise inverse DCT: the outputs keep only four fractional
// bits, so about 17% of samples differ by one, 1.5% by two and none by more
// than four, which is 53-55 dB. The floors are the measured minima less 1.5 dB.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "video/engine/engine_state.h"
#include "video/engine/frame_stores.h"
#include "video/engine/test_hooks.h"
#include "video/engine/video_decoder.h"

namespace mpeg2 {
namespace {

std::vector<uint8_t> readMedia(const std::string& name) {
    const char* dir = std::getenv("QUINTARO_MEDIA");
    std::ifstream in(std::string(dir) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Frames as I420 at the display size, in decoding order (which is display
// order for an intra-only stream).
std::vector<std::vector<uint8_t>> decodeIntraStream(const std::vector<uint8_t>& stream, int cpuLevel) {
    resetEngineForTesting();
    initDecoder();
    forceCpuLevelForTesting(cpuLevel);
    std::vector<std::vector<uint8_t>> frames;
    bool opened = false;
    auto decodeOne = [&]() {
        if (!opened) {
            SequenceInfo info;
            if (!openSequence(&info)) return false;
            opened = true;
        }
        if (!decodeNextPictureHeaders()) return false;
        FramePlanes display;
        const int structure = decodePicture(&display);
        clearPackedState();
        if (structure != 0) return true;  // intra-only corpus streams are frame pictures
        FramePlanes planes;
        lastDecodedFramePlanes(&planes);
        const int pitch = frameGeometry.codedWidth;
        const int width = sequenceState.horizontalSize, height = sequenceState.verticalSize;
        std::vector<uint8_t> frame;
        for (int r = 0; r < height; ++r)
            frame.insert(frame.end(), planes[0] + r * pitch, planes[0] + r * pitch + width);
        for (int p = 1; p < 3; ++p)
            for (int r = 0; r < (height + 1) / 2; ++r)
                frame.insert(frame.end(), planes[p] + r * (pitch / 2), planes[p] + r * (pitch / 2) + (width + 1) / 2);
        frames.push_back(std::move(frame));
        return true;
    };
    for (size_t at = 0; at < stream.size(); at += 2048) {
        const uint32_t length = uint32_t(std::min<size_t>(2048, stream.size() - at));
        appendBitstream(stream.data() + at, length);
        while (hasDecodableData() && decodeOne()) {
        }
    }
    signalEndOfStream();
    while (!isDrained() && decodeOne()) {
    }
    resetEngineForTesting();
    return frames;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; ++i) se += double(a[i] - b[i]) * double(a[i] - b[i]);
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * double(n) / se);
}

struct StreamCase {
    const char* name;
    int width, height;
    double lumaFloor, chromaFloor;  // measured minimum less the margin
    bool exact;                     // DC-only pictures: identical samples
};

const StreamCase kStreams[] = {
    {"intra_default", 352, 288, 62.7, 62.9, false},     {"intra_altscan", 352, 288, 62.7, 62.9, false},
    {"intra_vlc_b15", 352, 288, 62.7, 62.9, false},     {"intra_dc8", 352, 288, 62.7, 62.9, false},
    {"intra_dc9", 352, 288, 61.6, 62.6, false},         {"intra_dc10", 352, 288, 62.5, 62.5, false},
    {"intra_dc11", 352, 288, 62.5, 63.0, false},        {"intra_nonlinear_q", 352, 288, 62.7, 62.8, false},
    {"intra_odd_350x238", 350, 238, 62.6, 62.9, false}, {"intra_flat", 176, 144, 99.0, 99.0, true},
};

class IntraStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(IntraStreams, MatchFfmpeg) {
    const StreamCase& c = GetParam();
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    const std::vector<uint8_t> stream = readMedia(std::string(c.name) + ".m2v");
    const std::vector<uint8_t> reference = readMedia(std::string(c.name) + ".ffmpeg.yuv");
    ASSERT_FALSE(stream.empty()) << "missing " << c.name << ".m2v";
    ASSERT_FALSE(reference.empty()) << "missing " << c.name << ".ffmpeg.yuv";
    const size_t luma = size_t(c.width) * c.height;
    const size_t chroma = size_t((c.width + 1) / 2) * ((c.height + 1) / 2);
    const size_t frameBytes = luma + 2 * chroma;
    ASSERT_EQ(reference.size() % frameBytes, 0u);

    for (int level : {0, 2}) {
        const auto frames = decodeIntraStream(stream, level);
        ASSERT_EQ(frames.size(), reference.size() / frameBytes) << "cpu level " << level;
        double minLuma = 99, minChroma = 99, sumLuma = 0, sumChroma = 0;
        for (size_t f = 0; f < frames.size(); ++f) {
            const uint8_t* ours = frames[f].data();
            const uint8_t* theirs = reference.data() + f * frameBytes;
            ASSERT_EQ(frames[f].size(), frameBytes);
            if (c.exact) {
                ASSERT_EQ(0, std::memcmp(ours, theirs, frameBytes)) << "frame " << f;
            }
            const double y = psnr(ours, theirs, luma);
            const double uv = std::min(psnr(ours + luma, theirs + luma, chroma),
                                       psnr(ours + luma + chroma, theirs + luma + chroma, chroma));
            EXPECT_GE(y, c.lumaFloor) << "frame " << f;
            EXPECT_GE(uv, c.chromaFloor) << "frame " << f;
            minLuma = std::min(minLuma, y);
            minChroma = std::min(minChroma, uv);
            sumLuma += y;
            sumChroma += uv;
        }
        std::printf("%-20s level %d: %zu frames, luma min %.2f mean %.2f dB, chroma min %.2f mean %.2f dB\n", c.name,
                    level, frames.size(), minLuma, sumLuma / double(frames.size()), minChroma,
                    sumChroma / double(frames.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, IntraStreams, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mpeg2
