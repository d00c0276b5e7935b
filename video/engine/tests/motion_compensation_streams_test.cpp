// Predicted corpus streams through the whole engine at every CPU level,
// judged against ffmpeg's decode (frame count, per-frame and mean PSNR by
// kernel family) and against libmpeg2's (frame order).
//
// Where the remaining error comes from: motion compensation follows the
// standard, both half samples included (the four-sample rounding; the
// cascade of two rounded averages used before lay 0.375 of a level high on
// every such sample and lifted each P picture of a GOP above the last:
// +0.28 of a level by the end of ip_gop15's, +0.73 on ip_gop30, worst frames
// 51 and 46 dB). Both kernel families round every average alike, so every
// CPU level decodes the same frames. The rest is the engine's fixed-point
// inverse DCT against ffmpeg's, noise without a bias: each frame's luma
// mean stays within 0.05 of a level of ffmpeg's. The floors below are the
// measured minima less 1 dB, the means less 0.5 dB.
#include <gtest/gtest.h>

#include <algorithm>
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

using Frame = std::vector<uint8_t>;

std::vector<uint8_t> readMedia(const std::string& name) {
    const std::string path = std::string(std::getenv("QUINTARO_MEDIA")) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing corpus file " << path;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Decoded {
    std::vector<Frame> frames;  // I420 at the display size, display order
    int width = 0, height = 0;
};

// Decodes as the filter does: appended in pieces, B pictures skipped until
// two references exist, the first reference not shown, the last one flushed.
Decoded decodeStream(const std::vector<uint8_t>& stream, int level) {
    resetEngineForTesting();
    initDecoder();
    forceCpuLevelForTesting(level);
    Decoded out;
    bool opened = false;
    int references = 0;
    auto keep = [&](FramePlanes planes) {
        const int pitch = frameGeometry.codedWidth;
        out.width = sequenceState.horizontalSize;
        out.height = sequenceState.verticalSize;
        Frame f;
        for (int r = 0; r < out.height; ++r)
            f.insert(f.end(), planes[0] + r * pitch, planes[0] + r * pitch + out.width);
        for (int p = 1; p < 3; ++p)
            for (int r = 0; r < (out.height + 1) / 2; ++r)
                f.insert(f.end(), planes[p] + r * (pitch / 2), planes[p] + r * (pitch / 2) + (out.width + 1) / 2);
        out.frames.push_back(std::move(f));
    };
    auto decodeOne = [&]() {
        if (!opened) {
            SequenceInfo info;
            if (!openSequence(&info)) return false;
            opened = true;
        }
        if (!decodeNextPictureHeaders()) return false;
        const int type = pictureCodingType();
        if (type == kPictureB && references < 2) return true;
        FramePlanes display;
        decodePicture(&display);
        while (!isFrameComplete()) {
            if (!decodeNextPictureHeaders()) return false;
            decodePicture(&display);
        }
        clearPackedState();
        if (type != kPictureB) ++references;
        if (type == kPictureB || references >= 2) keep(display);
        return true;
    };
    for (size_t at = 0; at < stream.size(); at += 4096) {
        appendBitstream(stream.data() + at, uint32_t(std::min<size_t>(4096, stream.size() - at)));
        while (hasDecodableData() && decodeOne()) {
        }
    }
    signalEndOfStream();
    while (!isDrained() && decodeOne()) {
    }
    FramePlanes last;
    if (references > 0 && flushLastReference(&last)) keep(last);
    resetEngineForTesting();
    return out;
}

double psnr(const uint8_t* a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; ++i) se += double(a[i] - b[i]) * (a[i] - b[i]);
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / se);
}

// Mean of ours - theirs, in levels.
double meanDifference(const uint8_t* a, const uint8_t* b, size_t n) {
    int64_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += int(a[i]) - int(b[i]);
    return double(sum) / double(n);
}
constexpr double kLargestLumaBias = 0.05;

// libmpeg2's pgmpipe output: P5 images of the coded width and 1.5 times the
// coded height; only the luma of the display area is compared.
std::vector<Frame> libmpeg2Luma(const std::vector<uint8_t>& pgm, int width, int height) {
    std::vector<Frame> frames;
    size_t at = 0;
    while (at < pgm.size()) {
        int w = 0, h = 0, consumed = 0;
        if (std::sscanf(reinterpret_cast<const char*>(pgm.data() + at), "P5\n%d %d\n255\n%n", &w, &h, &consumed) != 2 ||
            consumed == 0)
            break;
        at += size_t(consumed);
        if (at + size_t(w) * h > pgm.size()) break;
        Frame luma;
        for (int r = 0; r < height; ++r)
            luma.insert(luma.end(), &pgm[at + size_t(r) * w], &pgm[at + size_t(r) * w + width]);
        frames.push_back(std::move(luma));
        at += size_t(w) * h;
    }
    return frames;
}

struct Floors {
    double minY, meanY, minC, meanC;
};

struct StreamCase {
    const char* name;
    bool sequenceEndCode;  // libmpeg2 shows the last two frames only after one
    Floors plainMmx;       // cpuLevel 0 and 1
    Floors byteAverage;    // cpuLevel 2 and 3
};

const StreamCase kStreams[] = {
    {"ip_only", false, {63.9, 66.9, 61.2, 64.3}, {63.9, 66.9, 61.2, 64.3}},
    {"ipb_progressive", false, {66.4, 68.5, 64.2, 66.1}, {66.4, 68.5, 64.2, 66.1}},
    {"ipb_interlaced", false, {69.4, 71.1, 65.8, 68.2}, {69.4, 71.1, 65.8, 68.2}},
    {"ipb_odd_350x238", false, {66.1, 67.9, 63.5, 65.7}, {66.1, 67.9, 63.5, 65.7}},
    {"dualprime", true, {63.9, 68.0, 61.0, 65.3}, {63.9, 68.0, 61.0, 65.3}},
    // mpeg2enc, no B pictures, GOPs of 15 and 30: each P picture predicts from
    // the last, so any drift of the reconstruction shows.
    {"ip_gop15", true, {64.0, 68.2, 60.5, 65.1}, {64.0, 68.2, 60.5, 65.1}},
    {"ip_gop30", true, {61.5, 65.8, 57.3, 62.3}, {61.5, 65.8, 57.3, 62.3}},
    // A zoom into fine detail, I + 14 P: half samples nearly everywhere.
    {"ip_gop15_zoom", true, {58.4, 61.6, 56.1, 60.8}, {58.4, 61.6, 56.1, 60.8}},
    {"dvd_program.video", false, {69.4, 71.3, 65.9, 68.2}, {69.4, 71.3, 65.9, 68.2}},
    // Hand-made (tools/handmade-m2v): field pictures, 16x8, dual prime in
    // field pictures, small coded residuals, an I field followed by a P field,
    // concealment vectors.
    {"field_pictures", true, {75.2, 81.1, 72.0, 79.3}, {75.2, 81.1, 72.0, 79.3}},
};

class PredictedStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(PredictedStreams, MatchFfmpegAndLibmpeg2) {
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    const StreamCase& c = GetParam();
    const auto stream = readMedia(std::string(c.name) + ".m2v");
    const auto reference = readMedia(std::string(c.name) + ".ffmpeg.yuv");
    const auto pgm = readMedia(std::string(c.name) + ".mpeg2dec.pgm");
    ASSERT_FALSE(stream.empty());

    Decoded byLevel[4];
    for (int level = 0; level < 4; ++level) byLevel[level] = decodeStream(stream, level);
    // Every level forms the same bytes, whichever kernels it runs.
    EXPECT_TRUE(byLevel[1].frames == byLevel[0].frames);
    EXPECT_TRUE(byLevel[2].frames == byLevel[3].frames);
    EXPECT_TRUE(byLevel[0].frames == byLevel[3].frames);

    const Decoded& any = byLevel[3];
    const size_t luma = size_t(any.width) * any.height;
    const size_t chroma = size_t((any.width + 1) / 2) * ((any.height + 1) / 2);
    const size_t frameSize = luma + 2 * chroma;
    ASSERT_GT(luma, 0u);
    ASSERT_EQ(reference.size() % frameSize, 0u);
    const size_t ffmpegFrames = reference.size() / frameSize;

    for (int family = 0; family < 2; ++family) {
        const Decoded& d = byLevel[family == 0 ? 0 : 3];
        const Floors& floors = family == 0 ? c.plainMmx : c.byteAverage;
        const char* name = family == 0 ? "plain MMX (cpuLevel 0, 1)" : "byte average (cpuLevel 2, 3)";
        ASSERT_EQ(ffmpegFrames, d.frames.size()) << name;
        double minY = 99, minC = 99, sumY = 0, sumC = 0, largestBias = 0;
        for (size_t i = 0; i < d.frames.size(); ++i) {
            const uint8_t* ours = d.frames[i].data();
            const uint8_t* theirs = reference.data() + i * frameSize;
            const double y = psnr(ours, theirs, luma);
            const double uv = std::min(psnr(ours + luma, theirs + luma, chroma),
                                       psnr(ours + luma + chroma, theirs + luma + chroma, chroma));
            EXPECT_GE(y, floors.minY) << name << " frame " << i;
            // A bias is what a chain of P pictures compounds: none may be left.
            const double bias = meanDifference(ours, theirs, luma);
            EXPECT_LE(std::fabs(bias), kLargestLumaBias) << name << " frame " << i << " luma mean " << bias;
            largestBias = std::max(largestBias, std::fabs(bias));
            EXPECT_GE(uv, floors.minC) << name << " frame " << i;
            minY = std::min(minY, y), minC = std::min(minC, uv), sumY += y, sumC += uv;
        }
        const double meanY = sumY / d.frames.size(), meanC = sumC / d.frames.size();
        EXPECT_GE(meanY, floors.meanY) << name;
        EXPECT_GE(meanC, floors.meanC) << name;
        std::printf("%s %s: %zu frames, Y min %.2f mean %.2f, chroma min %.2f mean %.2f dB, largest luma bias %.3f\n",
                    c.name, name, d.frames.size(), minY, meanY, minC, meanC, largestBias);
    }

    // Frame order against libmpeg2: each of its frames is ours at the same
    // place (neighbouring frames of these streams are 15-25 dB apart).
    const auto lib = libmpeg2Luma(pgm, any.width, any.height);
    EXPECT_EQ(lib.size(), any.frames.size() - (c.sequenceEndCode ? 0 : 2));
    double minLib = 99;
    for (size_t i = 0; i < lib.size() && i < any.frames.size(); ++i) {
        const double y = psnr(any.frames[i].data(), lib[i].data(), luma);
        EXPECT_GE(y, 45.0) << "libmpeg2 frame " << i;
        minLib = std::min(minLib, y);
    }
    std::printf("%s against libmpeg2: %zu frames, Y min %.2f dB\n", c.name, lib.size(), minLib);
}

INSTANTIATE_TEST_SUITE_P(Corpus, PredictedStreams, ::testing::ValuesIn(kStreams), [](const auto& info) {
    std::string n = info.param.name;
    std::replace(n.begin(), n.end(), '.', '_');
    return n;
});

}  // namespace
}  // namespace mpeg2
