// Truncated, bit-flipped and spliced AC-3 streams go through decodeFrame as
// the filter calls it, without a crash or a hang: a damaged frame is dropped
// whole (its CRC fails), the frames before it are untouched and decoding
// picks up again at the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/ac3/ac3_decoder.h"
#include "fuzz/tests/damage.h"

namespace {

using damage::Bytes;

constexpr uint32_t kWindow = 8192;

// The PCM of each call that gave any, and the stream offset of that frame's end.
struct Decoded {
    std::vector<Bytes> frames;
};

Decoded decode(const Bytes& input) {
    Bytes stream = input;
    const size_t size = stream.size();
    stream.resize(size + ac3::kMaxFrameBytes + 4, 0);
    ac3::ac3DecoderInit();
    Decoded out;
    uint8_t pcm[ac3::kMaxOutputBytes];
    size_t pos = 0;
    while (pos < size) {
        uint32_t len = uint32_t(std::min<size_t>(kWindow, size - pos));
        const int bytes = ac3::decodeFrame(stream.data() + pos, &len, pcm);
        EXPECT_TRUE(bytes >= 0 && bytes <= int(ac3::kMaxOutputBytes) && bytes % 1024 == 0) << bytes;
        if (bytes > 0) out.frames.emplace_back(pcm, pcm + bytes);
        if (len == 0) break;  // a frame cut off by the end
        pos += len;
    }
    ac3::ac3DecoderStop();
    return out;
}

// Offsets of the frames of a clean stream (they follow each other).
std::vector<size_t> frameStarts(const Bytes& s, size_t frameBytes) {
    std::vector<size_t> starts;
    for (size_t at = 0; at + frameBytes <= s.size(); at += frameBytes) starts.push_back(at);
    return starts;
}

size_t firstFrameBytes(const Bytes& clean, const Decoded& decoded) {
    // Constant bit rate: the file is a whole number of equal frames.
    return clean.size() / decoded.frames.size();
}

double snrDb(const Bytes& got, const Bytes& want) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i + 1 < want.size(); i += 2) {
        const int16_t w = int16_t(want[i] | want[i + 1] << 8), g = int16_t(got[i] | got[i + 1] << 8);
        signal += double(w) * w;
        noise += double(g - w) * (g - w);
    }
    return noise == 0 ? 200 : 10 * std::log10(signal / noise);
}

// Once the dither is drawn in another order the PCM is no longer bit for bit
// that of the clean decode: the dense noise streams, where many mantissas
// get no bits, then stand about 21 dB apart. A decoder that had not recovered
// would be near 0 dB.
constexpr double kRecoveredSnrDb = 15.0;

const char* const kStreams[] = {"ac3_dense_stereo_coupling.ac3", "ac3_dense_5_1_coupling.ac3", "ac3_tone_3_1.ac3",
                                "dvd_program.audio.ac3"};

TEST(DamagedAc3Streams, TruncatedStreamsKeepEveryWholeFrame) {
    REQUIRE_MEDIA();
    for (const char* name : kStreams) {
        SCOPED_TRACE(name);
        const Bytes stream = damage::corpusFile(name);
        ASSERT_FALSE(stream.empty());
        const Decoded clean = decode(stream);
        ASSERT_GT(clean.frames.size(), 10u);
        const size_t frameBytes = firstFrameBytes(stream, clean);
        damage::Random random(21);
        for (int trial = 0; trial < 6; ++trial) {
            const size_t cut = random.between(frameBytes, stream.size() - 1);
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            const Decoded got = decode(damage::truncated(stream, cut));
            ASSERT_EQ(got.frames.size(), cut / frameBytes);
            for (size_t f = 0; f < got.frames.size(); ++f) ASSERT_TRUE(got.frames[f] == clean.frames[f]) << f;
        }
    }
}

TEST(DamagedAc3Streams, AFlippedBitDropsItsFrameAndDecodingGoesOn) {
    REQUIRE_MEDIA();
    for (const char* name : kStreams) {
        SCOPED_TRACE(name);
        const Bytes stream = damage::corpusFile(name);
        ASSERT_FALSE(stream.empty());
        const Decoded clean = decode(stream);
        const size_t frameBytes = firstFrameBytes(stream, clean);
        const auto starts = frameStarts(stream, frameBytes);
        damage::Random random(43);
        for (int trial = 0; trial < 6; ++trial) {
            const size_t k = random.between(1, starts.size() - 4);
            // Anywhere in the frame: sync word, header, blocks or crc2.
            const size_t bit = starts[k] * 8 + random.below(frameBytes * 8);
            SCOPED_TRACE(testing::Message() << "frame " << k << ", bit " << bit);
            const Decoded got = decode(damage::flipped(stream, {bit}));
            ASSERT_EQ(got.frames.size(), clean.frames.size() - 1);
            for (size_t f = 0; f < k; ++f) ASSERT_TRUE(got.frames[f] == clean.frames[f]) << f;
            // The frame after the hole overlaps with silence where the lost
            // frame was; from the one after it the audio is back, apart from
            // the dither drawn in another order.
            for (size_t f = k + 1; f < got.frames.size(); ++f)
                EXPECT_GT(snrDb(got.frames[f], clean.frames[f + 1]), kRecoveredSnrDb) << "frame " << f;
        }
    }
}

TEST(DamagedAc3Streams, ManyFlipsNeverStopTheDecoder) {
    REQUIRE_MEDIA();
    for (const char* name : kStreams) {
        SCOPED_TRACE(name);
        const Bytes stream = damage::corpusFile(name);
        ASSERT_FALSE(stream.empty());
        const Decoded clean = decode(stream);
        const size_t frameBytes = firstFrameBytes(stream, clean);
        damage::Random random(65);
        // One flip in each of 8 frames of the first half: those frames go,
        // every other frame comes out.
        std::vector<size_t> bits;
        std::vector<bool> hit(clean.frames.size(), false);
        while (bits.size() < 8) {
            const size_t k = random.below(clean.frames.size() / 2);
            if (hit[k]) continue;
            hit[k] = true;
            bits.push_back(k * frameBytes * 8 + random.below(frameBytes * 8));
        }
        const Decoded got = decode(damage::flipped(stream, bits));
        EXPECT_EQ(got.frames.size(), clean.frames.size() - 8);
        // The second half is again the clean audio.
        for (size_t k = 1; k <= clean.frames.size() / 4; ++k)
            EXPECT_GT(snrDb(got.frames[got.frames.size() - k], clean.frames[clean.frames.size() - k]), kRecoveredSnrDb);
    }
}

TEST(DamagedAc3Streams, SplicedStreamsContinueWithTheSecondStream) {
    REQUIRE_MEDIA();
    const Bytes first = damage::corpusFile("ac3_dense_5_1_coupling.ac3");
    const Bytes second = damage::corpusFile("ac3_tone_stereo_44100.ac3");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const Decoded firstClean = decode(first), secondClean = decode(second);
    const size_t firstFrame = firstFrameBytes(first, firstClean);
    // 44.1 kHz streams mix frames one word apart: count by the sync words.
    damage::Random random(87);
    for (int trial = 0; trial < 6; ++trial) {
        const size_t cut = random.between(1, first.size() - 1);
        const size_t from = random.between(1, second.size() / 2);
        SCOPED_TRACE(testing::Message() << "first " << cut << " bytes, second from " << from);
        const Decoded got = decode(damage::spliced(first, cut, second, from));
        const size_t secondFrames = [&] {
            // Whole frames of the second stream that start at or after `from`.
            const Decoded tail = decode(Bytes(second.begin() + long(from), second.end()));
            return tail.frames.size();
        }();
        EXPECT_EQ(got.frames.size(), cut / firstFrame + secondFrames);
        for (size_t f = 0; f < cut / firstFrame; ++f) ASSERT_TRUE(got.frames[f] == firstClean.frames[f]) << f;
        // The second stream's last frames come out as in its clean decode.
        for (size_t k = 1; k <= secondFrames / 2; ++k)
            EXPECT_GT(snrDb(got.frames[got.frames.size() - k], secondClean.frames[secondClean.frames.size() - k]),
                      kRecoveredSnrDb);
    }
}

}  // namespace
