// Truncated, bit-flipped and spliced corpus streams go through the engine as
// the filter drives it, without a crash or a hang, and decoding comes back:
// a damaged slice costs only its own rows, and after the next intra picture
// the frames are again those of the clean stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "fuzz/tests/damage.h"
#include "video/engine/test_hooks.h"
#include "video/filter/core/receive_road.h"

namespace {

using damage::Bytes;

struct Frame {
    int width = 0, height = 0;  // coded
    Bytes pixels;               // Y then Cb then Cr, coded size
    bool operator==(const Frame&) const = default;
};

// The filter's road with every buffer granted and a clock that never makes
// a still due: the frames it would deliver, in order.
class Collector : public vfilter::RoadOutput {
public:
    std::vector<Frame> frames;
    const vfilter::ReceiveRoad* road = nullptr;

    bool takeBuffer() override { return true; }
    void deliver(const vfilter::RoadFrame& f) override {
        const int width = road->sequence().codedWidth, height = road->sequence().codedHeight;
        Frame frame{width, height, {}};
        const size_t luma = size_t(width) * height;
        frame.pixels.resize(luma * 3 / 2);
        std::memcpy(frame.pixels.data(), f.planes[0], luma);
        std::memcpy(frame.pixels.data() + luma, f.planes[1], luma / 4);
        std::memcpy(frame.pixels.data() + luma * 5 / 4, f.planes[2], luma / 4);
        frames.push_back(std::move(frame));
    }
    uint32_t tickCount() override { return 0; }
};

std::vector<Frame> decode(const Bytes& stream) {
    mpeg2::resetEngineForTesting();
    mpeg2::initDecoder();
    vfilter::VideoStreamState state;
    vfilter::FilmDetectState film;
    const int32_t deinterlaceMode = 0;
    Collector collector;
    vfilter::ReceiveRoad road(state, film, deinterlaceMode, collector);
    collector.road = &road;
    road.startStreaming();
    road.applyPendingResets();
    vfilter::RefTime time = 0;
    for (size_t at = 0; at < stream.size(); at += 2048, time += 400000)
        road.receive(stream.data() + at, std::min<size_t>(2048, stream.size() - at), false, &time);
    road.drain();
    mpeg2::closeDecoder();
    return std::move(collector.frames);
}

struct Picture {
    size_t offset;  // of its picture_start_code
    int type;       // 1 I, 2 P, 3 B
};

std::vector<Picture> pictures(const Bytes& s) {
    std::vector<Picture> out;
    for (size_t i = 0; i + 5 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0) out.push_back({i, (s[i + 5] >> 3) & 7});
    return out;
}

// Pictures starting after the second intra picture that follows `offset`:
// from there on nothing refers back across the damage (open GOPs included).
size_t picturesAfterRecovery(const std::vector<Picture>& pics, size_t offset) {
    int intraSeen = 0;
    for (size_t i = 0; i < pics.size(); ++i) {
        if (pics[i].offset <= offset || pics[i].type != 1) continue;
        if (++intraSeen == 2) return pics.size() - i;
    }
    return 0;
}

// The last `count` frames of both decodes are the same.
void expectSameTail(const std::vector<Frame>& got, const std::vector<Frame>& clean, size_t count) {
    ASSERT_GE(got.size(), count);
    ASSERT_GE(clean.size(), count);
    for (size_t k = 1; k <= count; ++k)
        ASSERT_TRUE(got[got.size() - k] == clean[clean.size() - k]) << "frame " << k << " from the end differs";
}

TEST(DamagedVideoStreams, TruncatedStreamsKeepTheWholePicturesBeforeTheCut) {
    REQUIRE_MEDIA();
    for (const char* name : {"ipb_progressive.m2v", "ipb_interlaced.m2v", "dualprime.m2v"}) {
        SCOPED_TRACE(name);
        const Bytes stream = damage::corpusFile(name);
        ASSERT_FALSE(stream.empty());
        const auto clean = decode(stream);
        const auto pics = pictures(stream);
        damage::Random random(12);
        for (int trial = 0; trial < 4; ++trial) {
            const size_t cut = random.between(stream.size() / 10, stream.size() - 1);
            SCOPED_TRACE(testing::Message() << "cut at " << cut);
            const auto got = decode(damage::truncated(stream, cut));
            const size_t whole =
                size_t(std::count_if(pics.begin(), pics.end(), [&](const Picture& p) { return p.offset < cut; })) - 1;
            // Reordering holds back at most one reference and the cut picture.
            EXPECT_GE(got.size() + 2, whole);
            EXPECT_LE(got.size(), clean.size());
            // A stream this short is decoded by the end-of-stream drain, which
            // also shows the frames of the start-up states: the clean frames
            // may stand a frame or two apart.
            ASSERT_GT(got.size(), 4u);
            const auto match = std::find(clean.begin(), clean.end(), got[2]);
            ASSERT_TRUE(match != clean.end());
            const long shift = long(match - clean.begin()) - 2;
            EXPECT_LE(std::abs(shift), 2);
            for (size_t i = 2; i + 2 < got.size(); ++i)
                ASSERT_TRUE(got[i] == clean[size_t(long(i) + shift)]) << "frame " << i;
        }
    }
}

TEST(DamagedVideoStreams, AFlippedBitInAnIntraSliceCostsOnlyThatSlicesRows) {
    REQUIRE_MEDIA();
    const Bytes stream = damage::corpusFile("intra_default.m2v");
    ASSERT_FALSE(stream.empty());
    const auto clean = decode(stream);
    ASSERT_GT(clean.size(), 10u);
    const int width = clean[0].width, height = clean[0].height;

    std::vector<size_t> slices;  // offsets of slice start codes
    for (size_t i = 0; i + 4 < stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] >= 1 && stream[i + 3] <= 0xAF)
            slices.push_back(i);
    damage::Random random(34);
    int damagedFrames = 0;
    for (int trial = 0; trial < 6; ++trial) {
        // Leave the first pictures alone so the damage lands in a shown frame.
        const size_t s = random.between(slices.size() / 4, slices.size() - 2);
        const size_t start = slices[s] + 6, end = slices[s + 1];
        const int row = stream[slices[s] + 3] - 1;
        const size_t bit = (start + (end - start) / 3) * 8 + random.below(8);
        SCOPED_TRACE(testing::Message() << "slice row " << row << ", bit " << bit);
        const auto got = decode(damage::flipped(stream, {bit}));
        ASSERT_EQ(got.size(), clean.size());
        for (size_t f = 0; f < got.size(); ++f) {
            if (got[f] == clean[f]) continue;
            ++damagedFrames;
            // Rows outside the slice's macroblock row are untouched.
            for (int y = 0; y < height; ++y) {
                if (y / 16 == row) continue;
                ASSERT_EQ(0, std::memcmp(&got[f].pixels[size_t(y) * width], &clean[f].pixels[size_t(y) * width],
                                         size_t(width)))
                    << "frame " << f << " luma row " << y;
            }
            const size_t luma = size_t(width) * height;
            for (int plane = 0; plane < 2; ++plane)
                for (int y = 0; y < height / 2; ++y) {
                    if (y / 8 == row) continue;
                    const size_t at = luma + plane * luma / 4 + size_t(y) * (width / 2);
                    ASSERT_EQ(0, std::memcmp(&got[f].pixels[at], &clean[f].pixels[at], size_t(width / 2)))
                        << "frame " << f << " chroma row " << y;
                }
        }
    }
    EXPECT_GT(damagedFrames, 0) << "no flip changed a picture: the test proves nothing";
}

TEST(DamagedVideoStreams, DecodingRecoversAfterBitFlips) {
    REQUIRE_MEDIA();
    for (const char* name : {"ipb_progressive.m2v", "ipb_interlaced.m2v", "dualprime.m2v"}) {
        SCOPED_TRACE(name);
        const Bytes stream = damage::corpusFile(name);
        ASSERT_FALSE(stream.empty());
        const auto clean = decode(stream);
        const auto pics = pictures(stream);
        damage::Random random(56);
        for (int trial = 0; trial < 3; ++trial) {
            // Twenty flips anywhere in the second fifth: headers included.
            std::vector<size_t> bits;
            size_t last = 0;
            for (int i = 0; i < 20; ++i) {
                bits.push_back(random.between(stream.size() / 5, 2 * stream.size() / 5) * 8 + random.below(8));
                last = std::max(last, bits.back() / 8);
            }
            const auto got = decode(damage::flipped(stream, bits));
            const size_t recovered = picturesAfterRecovery(pics, last);
            ASSERT_GT(recovered, 4u);
            EXPECT_GE(got.size() + 8, clean.size());
            expectSameTail(got, clean, recovered - 2);
        }
    }
}

TEST(DamagedVideoStreams, SplicedStreamsContinueWithTheSecondStream) {
    REQUIRE_MEDIA();
    const Bytes first = damage::corpusFile("ipb_progressive.m2v");
    const Bytes second = damage::corpusFile("ip_only.m2v");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const auto secondClean = decode(second);
    const auto secondPics = pictures(second);
    damage::Random random(78);
    for (int trial = 0; trial < 4; ++trial) {
        const size_t cut = random.between(first.size() / 8, first.size() / 2);
        const size_t from = random.between(1, second.size() / 3);
        SCOPED_TRACE(testing::Message() << "first " << cut << " bytes, second from " << from);
        const auto got = decode(damage::spliced(first, cut, second, from));
        const size_t recovered = picturesAfterRecovery(secondPics, from);
        ASSERT_GT(recovered, 4u);
        expectSameTail(got, secondClean, recovered - 2);
    }
}

TEST(DamagedVideoStreams, SplicesAcrossPictureSizesDecodeWithoutFault) {
    REQUIRE_MEDIA();
    const Bytes small = damage::corpusFile("ipb_odd_350x238.m2v");
    const Bytes large = damage::corpusFile("ipb_progressive.m2v");
    ASSERT_FALSE(small.empty());
    ASSERT_FALSE(large.empty());
    damage::Random random(90);
    for (int trial = 0; trial < 3; ++trial) {
        const size_t a = random.between(small.size() / 8, small.size() / 2);
        const size_t b = random.between(1, large.size() / 2);
        // Either order: stores made for the smaller size meet a larger one,
        // and the other way round.
        const auto up = decode(damage::spliced(small, a, large, b));
        const auto down = decode(damage::spliced(large, b, small, a));
        EXPECT_GT(up.size(), 0u);
        EXPECT_GT(down.size(), 0u);
    }
}

}  // namespace
