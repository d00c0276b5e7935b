// Input ring: appends across the wrap, fill tests, start-code search and the
// user-data copy.
#include <cstring>
#include <deque>
#include <random>

#include "spine_test_support.h"
#include "video/engine/pts_map.h"
#include "video/engine/video_decoder.h"

namespace {

using namespace mpeg2;
using spine_test::append;
using spine_test::EngineTest;

class RingTest : public EngineTest {
protected:
    // Puts the ring in the state of having consumed up to byte `readByte` with
    // `queuedBytes` still to read.
    static void placeReader(uint32_t readByte, uint32_t queuedBytes) {
        bitstreamRing.readPosition = readByte * 8;
        bitstreamRing.bitsAvailable = queuedBytes * 8;
    }
    static std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
        return v;
    }
};

TEST_F(RingTest, AppendAcrossRingEndMirrorsTheWrappedPart) {
    placeReader(kRingBytes - 10, 0);
    auto payload = pattern(100, 1);
    EXPECT_EQ(append(payload), kRingBytes - 10);
    EXPECT_EQ(0, std::memcmp(bitstreamRing.ring + kRingBytes - 10, payload.data(), 10));
    EXPECT_EQ(0, std::memcmp(bitstreamRing.ring, payload.data() + 10, 90));
    EXPECT_EQ(0, std::memcmp(bitstreamRing.overrunArea(), payload.data() + 10, 90));
    EXPECT_EQ(bitstreamRing.bitsAvailable, 800u);
}

TEST_F(RingTest, AppendPastTheEndExtendsTheMirrorOnlyNearTheStart) {
    struct Case {
        uint32_t pastEnd;
        bool mirrored;
    } cases[] = {{512, true}, {1024, true}, {1025, false}, {2000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pastEnd);
        spine_test::EngineTest::SetUp();
        // Unwrapped write point pastEnd bytes beyond the ring end.
        placeReader(kRingBytes - 100, 100 + c.pastEnd);
        std::memset(bitstreamRing.overrunArea(), 0xEE, kOverrunBytes);
        auto payload = pattern(4000, uint8_t(c.pastEnd));
        EXPECT_EQ(append(payload), c.pastEnd);
        EXPECT_EQ(0, std::memcmp(bitstreamRing.ring + c.pastEnd, payload.data(), 4000));
        bool mirror = std::memcmp(bitstreamRing.overrunArea() + c.pastEnd, payload.data(), 2048) == 0;
        EXPECT_EQ(mirror, c.mirrored);
        if (c.mirrored) {
            EXPECT_EQ(bitstreamRing.overrunArea()[c.pastEnd + 2048], 0xEE);
        }
    }
}

TEST_F(RingTest, AppendToAnOverfullRingStartsAfresh) {
    placeReader(1000, 0);
    bitstreamRing.bitsAvailable = kRingBits + 8;
    EXPECT_EQ(append({1, 2, 3}), 0u);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 24u);
    EXPECT_EQ(peekBits(8), 1u);
}

TEST_F(RingTest, LongAppendIsSplitInsteadOfOverrunningTheOverrunArea) {
    // Starting near the ring end, a payload longer than the overrun area
    // would have written far beyond it.
    placeReader(kRingBytes - 1000, 0);
    auto payload = pattern(200000, 3);
    EXPECT_EQ(append(payload), kRingBytes - 1000);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 200000u * 8);
    for (size_t i = 0; i < payload.size(); i += 997)
        ASSERT_EQ(bitstreamRing.ring[(kRingBytes - 1000 + i) % kRingBytes], payload[i]) << i;
}

// Random appends and reads against a plain byte queue, many times around the
// ring, with reads that run past the ring end between checkpoints.
TEST_F(RingTest, RandomAppendsAndReadsMatchAByteQueue) {
    std::mt19937 rng(1234);
    std::deque<uint8_t> model;
    uint8_t next = 0;
    uint64_t totalAppended = 0;
    while (totalAppended < 6u * kRingBytes) {
        uint32_t length = std::uniform_int_distribution<uint32_t>(1, 65536)(rng);
        if (model.size() + length > 400000) length = 1 + length % 1000;
        std::vector<uint8_t> payload(length);
        for (auto& b : payload) {
            b = next++;
            model.push_back(b);
        }
        append(payload);
        totalAppended += length;
        ASSERT_EQ(bitstreamRing.bitsAvailable, model.size() * 8);
        // Read a random amount: a few hundred bytes between checkpoints, some
        // of it at odd bit offsets.
        size_t toRead = std::uniform_int_distribution<size_t>(0, model.size())(rng);
        while (toRead > 0) {
            size_t chunk = std::min<size_t>(toRead, 1 + rng() % 300);
            for (size_t i = 0; i < chunk; ++i) {
                if (i % 5 == 4 && model.size() >= 2) {
                    // Split one byte pair across a 3/13 bit read.
                    uint32_t expected = (uint32_t(model[0]) << 8) | model[1];
                    uint32_t got = readBits(3) << 13;
                    got |= readBits(13);
                    ASSERT_EQ(got, expected);
                    model.pop_front();
                    model.pop_front();
                    ++i;
                } else {
                    ASSERT_EQ(peekBits(8), model.front());
                    ASSERT_EQ(readBits(8), model.front());
                    model.pop_front();
                }
            }
            toRead -= std::min(toRead, chunk);
            ASSERT_TRUE(ringCheckpoint());
            ASSERT_LT(bitstreamRing.readPosition, kRingBits);
        }
    }
}

TEST_F(RingTest, FillTestsAtTheirThresholds) {
    struct Case {
        uint32_t bits;
        int decodable;
        int drained;
    } cases[] = {
        {0, 0, 1},           {16384, 0, 1},   {16385, 0, 0},
        {1835008 - 1, 0, 0}, {1835008, 1, 0},  // vbvBufferSize 112: 229,376 bytes
        {kRingBits, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        placeReader(0, 0);
        bitstreamRing.bitsAvailable = c.bits;
        EXPECT_EQ(hasDecodableData(), c.decodable);
        bitstreamRing.bitsAvailable = c.bits;
        EXPECT_EQ(isDrained(), c.drained);
    }
}

// A picture is decodable once the start code after it is queued, however
// little of the VBV buffer it fills; data that only continues it (slices,
// user data, extensions) does not end it.
namespace whole {
using Bytes = std::vector<uint8_t>;
Bytes code(uint8_t value) { return {0x00, 0x00, 0x01, value}; }
Bytes picture() { return {0x00, 0x00, 0x01, 0x00, 0x00, 0x0F, 0xFF, 0xF8}; }
// Picture coding extension with picture_structure 1..3.
Bytes codingExtension(int structure) { return {0x00, 0x00, 0x01, 0xB5, 0x8F, 0xFF, uint8_t(0xF0 | structure), 0x80}; }
Bytes slice(size_t n) {
    Bytes b = code(0x01);
    for (size_t i = 0; i < n; ++i) b.push_back(uint8_t(0x5A + i % 3));  // no 00 00 01 in it
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
}  // namespace whole

TEST_F(RingTest, APictureIsWholeOnceTheStartCodeAfterItIsQueued) {
    using namespace whole;
    const Bytes frame = cat({picture(), codingExtension(3), slice(3000)});
    const Bytes topField = cat({picture(), codingExtension(1), slice(1500)});
    const Bytes bottomField = cat({picture(), codingExtension(2), slice(1500)});
    const Bytes headers = cat({code(0xB3), Bytes(8, 0x11), code(0xB8), Bytes(4, 0x22)});
    const struct {
        const char* name;
        Bytes queued;
        int whole;
    } cases[] = {
        {"nothing", {}, 0},
        {"headers only", headers, 0},
        {"picture cut in its slices", cat({headers, frame}), 0},
        {"next picture's start code", cat({headers, frame, picture()}), 1},
        {"next picture's start code not all in", cat({headers, frame, {0x00, 0x00, 0x01}}), 0},
        {"a GOP header after it", cat({frame, code(0xB8)}), 1},
        {"a sequence header after it", cat({frame, code(0xB3)}), 1},
        {"the sequence end after it", cat({frame, code(0xB7)}), 1},
        {"only user data after it", cat({frame, code(0xB2), Bytes(6, 0x33)}), 0},
        {"only an extension after it", cat({frame, code(0xB5), Bytes(6, 0x44)}), 0},
        {"a picture without extensions", cat({picture(), slice(40), picture()}), 1},
        {"first field alone", cat({topField, picture()}), 0},
        {"both fields", cat({topField, bottomField, picture()}), 1},
        {"both fields, the second cut", cat({topField, bottomField}), 0},
        {"a tiny picture among zero stuffing", cat({Bytes(50, 0), frame, Bytes(20, 0), code(0xB7)}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spine_test::EngineTest::SetUp();
        if (!c.queued.empty()) append(c.queued);
        EXPECT_EQ(hasWholePicture(), c.whole);
        EXPECT_EQ(hasDecodableData(), c.whole);  // far below the VBV buffer: only a whole picture decodes
    }
}

TEST_F(RingTest, AWholePictureIsFoundAcrossTheRingEndAndFromAnyReadBit) {
    using namespace whole;
    const Bytes stream = cat({picture(), codingExtension(3), slice(200), code(0x00)});
    // Read points so that the closing start code, the picture's own, or the
    // bytes between them straddle the ring end.
    const uint32_t placements[] = {kRingBytes - 2, kRingBytes - 100, kRingBytes - uint32_t(stream.size()) + 2,
                                   kRingBytes - 4000};
    for (uint32_t at : placements) {
        SCOPED_TRACE(at);
        spine_test::EngineTest::SetUp();
        placeReader(at, 0);
        append(Bytes(stream.begin(), stream.end() - 1));
        EXPECT_EQ(hasWholePicture(), 0);
        append({0x00});
        EXPECT_EQ(hasWholePicture(), 1);
    }
    // A read position inside a byte: that byte's bits still count.
    spine_test::EngineTest::SetUp();
    append(cat({{0xFF}, stream}));
    skipBits(3);
    EXPECT_EQ(hasWholePicture(), 1);
}

// A buffer filled with the data of one picture decodes on the full-buffer
// rule even before its end is seen.
TEST_F(RingTest, AFullVbvBufferStaysDecodableWithoutAWholePicture) {
    using namespace whole;
    const Bytes big = cat({picture(), codingExtension(3), slice(229376)});
    append(big);
    EXPECT_EQ(hasWholePicture(), 0);
    EXPECT_EQ(hasDecodableData(), 1);
}

TEST_F(RingTest, OverfullRingIsEmptiedByTheFillTests) {
    ReferenceTime t = 5;
    pushPts(0, &t);
    bitstreamRing.bitsAvailable = kRingBits + 1;
    EXPECT_EQ(hasDecodableData(), 0);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
    EXPECT_EQ(findPts(&t), 0);
    bitstreamRing.bitsAvailable = kRingBits + 1;
    EXPECT_EQ(isDrained(), 1);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
}

// vbv_buffer_size is trusted for the fill test only within what the ring can
// hold: 0 would never stop the decode loop, a tiny value would decode
// pictures before they are queued, a huge one is never reached.
TEST_F(RingTest, VbvThresholdIsClampedToTheRing) {
    struct Case {
        int32_t vbv;
        uint32_t threshold;
    } cases[] = {{0, 112 * 16384},   {1, 112 * 16384},   {112, 112 * 16384},    {200, 200 * 16384},
                 {223, 223 * 16384}, {256, 223 * 16384}, {0x3FFFF, 223 * 16384}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vbv);
        sequenceState.vbvBufferSize = c.vbv;
        EXPECT_EQ(vbvThresholdBits(), c.threshold);
        // One more maximal append after the threshold is missed still fits.
        EXPECT_LT(uint64_t(c.threshold) - 1 + 8 * kOverrunBytes, uint64_t(kRingBits));
    }
    sequenceState.vbvBufferSize = 0;
    bitstreamRing.bitsAvailable = 0;
    EXPECT_EQ(hasDecodableData(), 0);
}

TEST_F(RingTest, StartCodeSearchFindsPrefixAfterByteAlignment) {
    spine_test::BitWriter w;
    w.bits(0x5, 3).align().bytes({0x12, 0x00, 0x00, 0x00, 0x01, 0xB3, 0x77});
    append(w.data());
    skipBits(3);
    nextStartCode();
    EXPECT_EQ(DecoderErrorCode, 0);
    EXPECT_EQ(bitstreamRing.readPosition, 24u);  // the first 00 of 00 00 00 01 is not the prefix
    EXPECT_EQ(peekBits(32), 0x000001B3u);
}

TEST_F(RingTest, StartCodeSearchRunningOutEmptiesTheRing) {
    std::vector<uint8_t> junk(100, 0xAB);
    append(junk);
    ReferenceTime t = 1;
    pushPts(0, &t);
    nextStartCode();
    EXPECT_EQ(DecoderErrorCode, kErrorRingUnderrun);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
    EXPECT_EQ(bitstreamRing.readPosition, 0u);
    EXPECT_EQ(findPts(&t), 0);
}

TEST_F(RingTest, CopyUserDataCopiesTheBlockUpToTheNextPrefix) {
    append({0x00, 0x00, 0x01, 0xB2, 1, 2, 3, 4, 5, 0x00, 0x00, 0x01, 0x00, 0, 0});
    uint8_t out[64] = {};
    EXPECT_EQ(copyUserData(out, sizeof out), 9);
    const uint8_t expected[9] = {0x00, 0x00, 0x01, 0xB2, 1, 2, 3, 4, 5};
    EXPECT_EQ(0, std::memcmp(out, expected, 9));
    EXPECT_EQ(peekBits(32), 0x00000100u);
}

TEST_F(RingTest, CopyUserDataTruncatesAtCapacityAndSkipsTheRest) {
    append({0x00, 0x00, 0x01, 0xB2, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 0x00, 0x01, 0x00, 0, 0});
    uint8_t out[8] = {};
    uint8_t guard = 0xEE;
    EXPECT_EQ(copyUserData(out, 6), 6);
    EXPECT_EQ(out[6], 0);
    EXPECT_EQ(guard, 0xEE);
    EXPECT_EQ(peekBits(32), 0x00000100u);
}

TEST_F(RingTest, CopyUserDataRunningOutReportsUnderrun) {
    append({0x00, 0x00, 0x01, 0xB2, 1, 2});
    uint8_t out[16];
    EXPECT_EQ(copyUserData(out, sizeof out), 6);  // nothing beyond the queued bytes
    EXPECT_EQ(DecoderErrorCode, kErrorRingUnderrun);
    EXPECT_EQ(bitstreamRing.bitsAvailable, 0u);
}

TEST_F(RingTest, ReadsOfEveryWidthAtEveryBitOffset) {
    std::vector<uint8_t> data = pattern(16, 0x35);
    append(data);
    uint64_t big = 0;
    for (int i = 0; i < 8; ++i) big = (big << 8) | data[i];
    for (int offset = 0; offset < 8; ++offset) {
        for (int n = 1; n <= 32 - offset; ++n) {
            bitstreamRing.readPosition = uint32_t(offset);
            uint32_t expected = uint32_t((big << offset) >> (64 - n));
            ASSERT_EQ(peekBits(n), expected) << offset << " " << n;
        }
        bitstreamRing.readPosition = uint32_t(offset);
        ASSERT_EQ(peekWord32(), uint32_t((big << offset) >> 32)) << offset;
    }
}

}  // namespace
