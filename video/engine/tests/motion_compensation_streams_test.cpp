// Predicted corpus streams through the whole engine at every CPU level,
// judged against ffmpeg's decode (frame count, per-frame and mean PSNR by
// kernel family) and against libmpeg2's (frame order).
//
// Where the remaining error comes from: motion compensation itself follows
// the standard except for the cascaded average of both half samples (rounds
// up a little more than the standard's four-sample rounding; swapping it for
// the standard's rounding moves no stream by as much as 1 dB). Both kernel
// families round every average alike, so every CPU level decodes the same
// frames (the plain-MMX family's former average, one too high wherever two
// even bytes met, drifted upward through the P pictures of a GOP: worst
// frames 7 to 12 dB below, 38 dB on ip_gop30). The rest is the engine's
// fixed-point inverse DCT, which accumulates through long chains of P
// pictures and sets the minima, lowest in ip_gop30. The
// floors below are the measured minima less 1 dB, the means less 0.5 dB.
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
    {"ip_only", false, {50.7, 57.7, 60.5, 63.4}, {50.7, 57.7, 60.5, 63.4}},
    {"ipb_progressive", false, {58.5, 62.5, 63.8, 65.4}, {58.5, 62.5, 63.8, 65.4}},
    {"ipb_interlaced", false, {59.8, 63.8, 65.7, 67.5}, {59.8, 63.8, 65.7, 67.5}},
    {"ipb_odd_350x238", false, {58.8, 62.7, 63.1, 64.9}, {58.8, 62.7, 63.1, 64.9}},
    {"dualprime", true, {49.9, 58.2, 55.7, 61.8}, {49.9, 58.2, 55.7, 61.8}},
    // mpeg2enc, no B pictures, GOPs of 15 and 30: each P picture predicts from
    // the last, so any drift of the reconstruction shows.
    {"ip_gop15", true, {50.0, 58.4, 57.6, 62.6}, {50.0, 58.4, 57.6, 62.6}},
    {"ip_gop30", true, {44.7, 53.2, 53.8, 59.6}, {44.7, 53.2, 53.8, 59.6}},
    {"dvd_program.video", false, {58.3, 62.6, 65.8, 67.5}, {58.3, 62.6, 65.8, 67.5}},
    // Hand-made (tools/handmade-m2v): field pictures, 16x8, dual prime in
    // field pictures, small coded residuals, an I field followed by a P field,
    // concealment vectors.
    {"field_pictures", true, {57.4, 66.0, 56.6, 66.2}, {57.4, 66.0, 56.6, 66.2}},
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
        double minY = 99, minC = 99, sumY = 0, sumC = 0;
        for (size_t i = 0; i < d.frames.size(); ++i) {
            const uint8_t* ours = d.frames[i].data();
            const uint8_t* theirs = reference.data() + i * frameSize;
            const double y = psnr(ours, theirs, luma);
            const double uv = std::min(psnr(ours + luma, theirs + luma, chroma),
                                       psnr(ours + luma + chroma, theirs + luma + chroma, chroma));
            EXPECT_GE(y, floors.minY) << name << " frame " << i;
            EXPECT_GE(uv, floors.minC) << name << " frame " << i;
            minY = std::min(minY, y), minC = std::min(minC, uv), sumY += y, sumC += uv;
        }
        const double meanY = sumY / d.frames.size(), meanC = sumC / d.frames.size();
        EXPECT_GE(meanY, floors.meanY) << name;
        EXPECT_GE(meanC, floors.meanC) << name;
        std::printf("%s %s: %zu frames, Y min %.2f mean %.2f, chroma min %.2f mean %.2f dB\n", c.name, name,
                    d.frames.size(), minY, meanY, minC, meanC);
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
