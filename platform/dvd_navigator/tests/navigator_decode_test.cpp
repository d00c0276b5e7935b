// What plays through the navigator, judged against ffmpeg's decode of the
// same VOB sectors: title 2 through the own decoders into capture sinks,
// every picture's luma by PSNR and the sound by SNR.
#include <dvdevcod.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "navigator_fixture.h"
#include "tools/compare/compare.h"
#include "video/filter/video_decoder_control.h"

namespace {
constexpr int kWidth = 720, kHeight = 576;
// Independent decoders of the same stream differ by their transforms' and
// predictions' rounding only (the engine alone: 59 dB and more on the
// corpus).
constexpr double kLumaFloorDb = 43.0;
// The AC-3 core scales each block by its own gain: blocks are compared
// after fitting it (tones measure 42-46 dB as median, 32-41 dB at worst).
constexpr double kSoundMedianFloorDb = 38.0;
constexpr double kSoundWorstFloorDb = 28.0;

struct BlockSnr {
    double median = 0, worst = 0;
    int blocks = 0;
};

// Per block of 256 stereo samples and per side, the signal-to-residual
// ratio after a least-squares gain; the first block (the encoder's start-up)
// and blocks below -50 dBFS (the 16-bit transform's noise) are left out.
BlockSnr blockSnr(const int16_t* ours, const int16_t* ref, size_t pairs) {
    std::vector<double> snr;
    for (size_t b = 256; b + 256 <= pairs; b += 256)
        for (int side = 0; side < 2; ++side) {
            double oo = 0, orr = 0, rr = 0;
            for (size_t n = b; n < b + 256; ++n) {
                double o = ours[2 * n + side], r = ref[2 * n + side];
                oo += o * o;
                orr += o * r;
                rr += r * r;
            }
            if (rr < 256 * 32768.0 * 32768.0 * 1e-5) continue;
            double g = orr / rr, e = 0;
            for (size_t n = b; n < b + 256; ++n) {
                double d = ours[2 * n + side] - g * ref[2 * n + side];
                e += d * d;
            }
            snr.push_back(e > 0 ? 10 * std::log10(oo / e) : compare::identicalDb);
        }
    BlockSnr out;
    out.blocks = int(snr.size());
    if (snr.empty()) return out;
    std::sort(snr.begin(), snr.end());
    out.median = snr[snr.size() / 2];
    out.worst = snr.front();
    return out;
}

}  // namespace

class NavigatorDecode : public NavigatorGraph {};

TEST_F(NavigatorDecode, TitleMatchesFfmpegsDecodeOfItsCells) {
    if (!corpusConfigured()) GTEST_SKIP() << "QUINTARO_MEDIA is not set";
    std::vector<uint8_t> luma = compare::readFile(mediaPath("dvd/basic.title2.y"));
    std::vector<int16_t> sound = compare::toSamples(compare::readFile(mediaPath("dvd/basic.title2.pcm")));
    ASSERT_FALSE(luma.empty() || sound.empty()) << "the corpus lacks ffmpeg's decode of title 2 (tools/make-test-dvd)";
    ASSERT_NO_FATAL_FAILURE(buildWithDecoders(mediaPath("dvd/basic/VIDEO_TS"), false));
    // The pictures as decoded: no field blending on output.
    ComPtr<IVideoDecoderControl> decoder;
    ASSERT_EQ(videoDecoder->QueryInterface(IID_IVideoDecoderControl, decoder.outVoid()), S_OK);
    ASSERT_EQ(decoder->setDeinterlaceMode(2), S_OK);
    ASSERT_EQ(dvd->PlayTitle(2, DVD_CMD_FLAG_None, nullptr), S_OK);
    run();
    ASSERT_TRUE(waitForEvent(EC_COMPLETE, S_OK, 30000));

    const size_t frameBytes = size_t(kWidth) * kHeight;
    auto frames = videoSink->samples();
    ASSERT_EQ(frames.size(), luma.size() / frameBytes) << "ffmpeg's picture count";
    ASSERT_EQ(int(frames.size()), referenceFrames(2));
    double minDb = compare::identicalDb, sumDb = 0;
    std::vector<uint8_t> y(frameBytes);
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].bytes.size(), frameBytes * 2) << "YUY2 frame " << i;
        for (size_t k = 0; k < frameBytes; ++k) y[k] = frames[i].bytes[2 * k];
        double db = compare::psnr8(y.data(), luma.data() + i * frameBytes, frameBytes);
        EXPECT_GE(db, kLumaFloorDb) << "picture " << i << " (display order)";
        minDb = std::min(minDb, db);
        sumDb += db;
    }

    std::vector<int16_t> played;
    for (const auto& s : audioSink->samples()) {
        auto part = compare::toSamples(s.bytes);
        played.insert(played.end(), part.begin(), part.end());
    }
    // Both decoders decode every AC-3 frame of the cells, from the first.
    ASSERT_EQ(played.size(), sound.size()) << "ffmpeg's sample count";
    BlockSnr snr = blockSnr(played.data(), sound.data(), sound.size() / 2);
    EXPECT_GT(snr.blocks, 300);
    EXPECT_GE(snr.median, kSoundMedianFloorDb);
    EXPECT_GE(snr.worst, kSoundWorstFloorDb);
    std::printf(
        "[ figures ] title 2: %zu pictures (ffmpeg %d), luma PSNR min %.2f dB mean %.2f dB; sound %d blocks, SNR "
        "median %.2f dB worst %.2f dB\n",
        frames.size(), referenceFrames(2), minDb, sumDb / double(frames.size()), snr.blocks, snr.median, snr.worst);
}
