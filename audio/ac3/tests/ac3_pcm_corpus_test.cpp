// The whole core on every AC-3 stream of the corpus, against ffmpeg's
// decode of the same stream folded the way the routing table folds it (LFE
// dropped, dynamic range off). The decoder normalises every block and side
// by its own gain, so each block is compared after fitting that gain.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "audio/ac3/ac3_audio_block.h"
#include "audio/ac3/ac3_bit_allocation.h"
#include "audio/ac3/ac3_bit_reader.h"
#include "audio/ac3/ac3_bsi.h"
#include "audio/ac3/ac3_decoder.h"
#include "audio/ac3/ac3_exponents.h"
#include "audio/ac3/ac3_mantissas.h"
#include "audio/ac3/ac3_state.h"
#include "audio/ac3/ac3_sync.h"
#include "audio/ac3/tests/ac3_frame_writer.h"

namespace ac3 {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> readAll(const fs::path& p) {
    std::vector<uint8_t> d;
    FILE* f = std::fopen(p.string().c_str(), "rb");
    if (!f) return d;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) d.insert(d.end(), chunk, chunk + n);
    std::fclose(f);
    return d;
}

// The stream through decodeFrame as the filter feeds it: 8192-byte windows,
// dropping what each call says. Interleaved S16 stereo.
std::vector<int16_t> decodeStream(const std::vector<uint8_t>& stream) {
    std::vector<uint8_t> data(stream);
    const size_t size = data.size();
    data.resize(size + kMaxFrameBytes + 16, 0);
    ac3DecoderInit();
    std::vector<int16_t> pcm;
    static uint8_t out[kMaxOutputBytes];
    size_t pos = 0;
    while (pos < size) {
        uint32_t len = static_cast<uint32_t>(std::min<size_t>(8192, size - pos));
        int bytes = decodeFrame(data.data() + pos, &len, out);
        for (int i = 0; i < bytes; i += 2) pcm.push_back(static_cast<int16_t>(out[i] | (out[i + 1] << 8)));
        if (len == 0) break;
        pos += len;
    }
    return pcm;
}

std::vector<fs::path> corpusStreams() {
    std::vector<fs::path> v;
    const char* media = std::getenv("QUINTARO_MEDIA");
    if (!media) return v;
    for (const auto& e : fs::directory_iterator(media))
        if (e.path().extension() == ".ac3") v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

#ifndef _WIN32
// The stream with every dithflag cleared (CRCs fixed): each decoder has its
// own dither generator, so dithered bins differ between any two of them.
std::vector<uint8_t> withoutDither(std::vector<uint8_t> data) {
    ac3DecoderInit();
    size_t pos = 0;
    while (pos + 8 < data.size()) {
        uint32_t len = static_cast<uint32_t>(data.size() - pos);
        if (!findSyncFrame(&syncInfo, &data[pos], &len)) {
            pos += len ? len : 1;
            continue;
        }
        uint8_t* frame = &data[pos];
        parseBsi(&bsi);
        std::vector<size_t> flags;
        for (int b = 0; b < 6 && !frameError; ++b) {
            // dithflag[ch] follows the nfchans blksw bits at the block start.
            const size_t at = static_cast<size_t>(bitReader.next - frame) * 8 - bitReader.bitsLeft;
            for (int ch = 0; ch < bsi.nfchans; ++ch) flags.push_back(at + bsi.nfchans + ch);
            audioBlock.blockIndex = static_cast<uint16_t>(b);
            parseAudioBlock(&bsi, &audioBlock);
            decodeExponents(&bsi, &audioBlock);
            computeBitAllocation(syncInfo.fscod, &bsi, &audioBlock);
            unpackMantissas(&bsi, &audioBlock, coefficients);
        }
        for (size_t bit : flags) frame[bit / 8] &= static_cast<uint8_t>(~(0x80 >> (bit % 8)));
        std::vector<uint8_t> f(frame, frame + len);
        test::fixCrc(f);
        std::copy(f.begin(), f.end(), frame);
        pos += len;
    }
    return data;
}

// The routing of each acmod in ffmpeg's channel names.
const char* const kPan[8] = {
    "c0=FL|c1=FL",       "c0=FC|c1=FC",
    "c0=FL|c1=FR",       "c0=FL+FC|c1=FR+FC",
    "c0=FL+BC|c1=FR+BC", "c0=FL+FC+BC|c1=FR+FC+BC",
    "c0=FL+SL|c1=FR+SR", "c0=FL+FC+SL|c1=FR+FC+SR",
};

std::vector<float> ffmpegStereo(const fs::path& p, int acmod) {
    std::string cmd =
        "ffmpeg -v error -drc_scale 0 -i '" + p.string() + "' -af 'pan=stereo|" + kPan[acmod] + "' -f f32le -";
    std::vector<float> v;
    FILE* f = popen(cmd.c_str(), "r");
    if (!f) return v;
    float buf[8192];
    size_t n;
    while ((n = std::fread(buf, sizeof(float), 8192, f)) > 0) v.insert(v.end(), buf, buf + n);
    pclose(f);
    return v;
}

struct BlockSnr {
    double median, worst;
    int compared;
};

// Per block of 256 samples and per side: fit the gain by least squares and
// take the signal-to-residual ratio. The stream's first block is left out:
// it covers the encoder's start-up delay and holds no programme.
BlockSnr compare(const std::vector<int16_t>& ours, const std::vector<float>& ref) {
    std::vector<double> snr;
    const size_t pairs = std::min(ours.size(), ref.size()) / 2;
    for (size_t b = 256; b + 256 <= pairs; b += 256) {
        for (int side = 0; side < 2; ++side) {
            double oo = 0, or_ = 0, rr = 0;
            for (size_t n = b; n < b + 256; ++n) {
                double o = ours[2 * n + side], r = ref[2 * n + side];
                oo += o * o;
                or_ += o * r;
                rr += r * r;
            }
            // Below -50 dBFS the transform's 16-bit noise floor (about -66 dBFS)
            // dominates: such blocks say nothing about decoding.
            if (rr < 256 * 1e-5) continue;
            double g = or_ / rr;
            double e = 0;
            for (size_t n = b; n < b + 256; ++n) {
                double d = ours[2 * n + side] - g * ref[2 * n + side];
                e += d * d;
            }
            snr.push_back(e > 0 ? 10 * std::log10(oo / e) : 200);
        }
    }
    BlockSnr s{0, 0, static_cast<int>(snr.size())};
    if (snr.empty()) return s;
    std::sort(snr.begin(), snr.end());
    s.median = snr[snr.size() / 2];
    s.worst = snr.front();
    return s;
}

TEST(Ac3Corpus, StereoOutputMatchesFfmpegBlockByBlock) {
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA not set";
    auto streams = corpusStreams();
    ASSERT_FALSE(streams.empty()) << "no AC-3 stream in the corpus";
    const fs::path scratch = fs::temp_directory_path() / ("ac3_pcm_corpus_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::printf("%-30s acmod  blocks   as coded: median  worst   dither off: median  worst\n", "");
    for (const auto& p : streams) {
        SCOPED_TRACE(p.filename().string());
        auto data = readAll(p);
        ASSERT_GT(data.size(), 7u);
        int acmod = data[6] >> 5;
        auto ours = decodeStream(data);
        auto ref = ffmpegStereo(p, acmod);
        ASSERT_FALSE(ref.empty()) << "ffmpeg gave nothing";
        // Every frame decodes: a frame error would lose its blocks.
        EXPECT_EQ(ref.size(), ours.size());
        BlockSnr coded = compare(ours, ref);

        const fs::path plain = scratch / p.filename();
        auto cleared = withoutDither(data);
        {
            FILE* f = std::fopen(plain.string().c_str(), "wb");
            ASSERT_TRUE(f);
            std::fwrite(cleared.data(), 1, cleared.size(), f);
            std::fclose(f);
        }
        BlockSnr exact = compare(decodeStream(cleared), ffmpegStereo(plain, acmod));
        fs::remove(plain);

        std::printf("%-30s %5d  %6d   %15.1f  %5.1f   %17.1f  %5.1f\n", p.filename().string().c_str(), acmod,
                    coded.compared, coded.median, coded.worst, exact.median, exact.worst);
        // Measured as coded: tone streams median 42.7 ... 46.2 dB, worst 32.4
        // ... 41.2 dB, bounded by the 16-bit transform's noise floor (about
        // -66 dBFS against tones at -18 dBFS). Dense streams median 32.3 ...
        // 37.2 dB, worst 11.7 ... 28.1 dB: both decoders dither the bins that
        // carry no bits, each with its own generator, and in pink noise at
        // 192 kbit/s those bins hold a good part of the energy. With the
        // dither flags cleared both decode the same coefficients and only
        // the transform's precision is left: measured median 32.3 ... 46.2 dB,
        // worst 28.0 ... 41.2 dB (the dense 5.1 streams lowest: five quieter
        // channels, each with its own transform noise, summed into a side).
        // A bit-allocation or exponent fault drops far below these.
        const bool tonal = p.filename().string().find("tone") != std::string::npos;
        EXPECT_GT(coded.compared, 0);
        EXPECT_GE(coded.median, tonal ? 40.0 : 29.0);
        EXPECT_GE(coded.worst, tonal ? 30.0 : 9.0);
        EXPECT_GE(exact.median, tonal ? 40.0 : 29.0);
        EXPECT_GE(exact.worst, tonal ? 30.0 : 25.0);
    }
    fs::remove_all(scratch);
}
#endif

TEST(Ac3Corpus, DitherRepeatsAfterReinit) {
    if (!std::getenv("QUINTARO_MEDIA")) GTEST_SKIP() << "QUINTARO_MEDIA not set";
    auto streams = corpusStreams();
    ASSERT_FALSE(streams.empty());
    for (const auto& p : streams) {
        if (p.filename().string().find("dense") == std::string::npos) continue;
        SCOPED_TRACE(p.filename().string());
        auto data = readAll(p);
        auto first = decodeStream(data);
        // Other users of the process's rand must not disturb the sequence.
        std::srand(12345);
        for (int i = 0; i < 1000; ++i) (void)std::rand();
        auto second = decodeStream(data);
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(first == second);
    }
}

}  // namespace
}  // namespace ac3
