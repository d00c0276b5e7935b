/*
 * Tests the input ring through its functions: when windows open, how appends wrap and are mirrored
 * into the spill area, that a full ring refuses rather than overwrites, how over-consuming and
 * reset clear it, and when a pending stamp is taken, dropped or kept. Helpers give a heap ring
 * filled with 0xEE, seeded byte patterns, and an empty ring whose read position sits at a chosen
 * offset, so wrap cases can start near the ring's end.
 */
#include "audio/filter/core/ac3_stream_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace audiofilter {
namespace {

// The ring is large; keep it off the stack.
std::unique_ptr<Ac3StreamBuffer> emptyBuffer() {
    // The struct holds 131,072 + 12,288 data bytes; the memset sets every one of them, spill area
    // included, to 0xEE.
    auto buffer = std::make_unique<Ac3StreamBuffer>();
    std::memset(buffer->data, 0xEE, sizeof buffer->data);
    return buffer;
}

std::vector<uint8_t> pattern(size_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    std::mt19937 rng(seed);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// Moves the empty ring's read position to offset (nothing queued).
void emptyAt(Ac3StreamBuffer& buffer, uint32_t offset) {
    std::vector<uint8_t> filler(offset, 0x55);
    // On an empty ring at offset 0 the filler lands at 0; consuming it all leaves readPos at
    // offset with nothing queued. Needs a fresh ring and an offset no larger than kRingBytes.
    ASSERT_EQ(appendInput(buffer, filler.data(), offset), 0);
    ASSERT_TRUE(consumeInput(buffer, offset));
    ASSERT_EQ(buffer.readPos, offset);
    ASSERT_EQ(buffer.count, 0u);
}

TEST(Ac3StreamBufferTest, AWindowOpensOnlyAboveTheDecodeThreshold) {
    auto buffer = emptyBuffer();
    std::vector<uint8_t> bytes = pattern(kDecodeWindow + 1, 1);
    // Exactly kDecodeWindow bytes queued is not more than it, so no window yet; the next byte
    // opens one.
    appendInput(*buffer, bytes.data(), kDecodeWindow);
    EXPECT_EQ(frameWindow(*buffer), nullptr);
    appendInput(*buffer, bytes.data() + kDecodeWindow, 1);
    ASSERT_NE(frameWindow(*buffer), nullptr);
    EXPECT_EQ(frameWindow(*buffer), buffer->data + buffer->readPos);

    // The drain hands out whatever is queued, at most one window.
    uint32_t length = 0;
    EXPECT_EQ(drainWindow(*buffer, &length), buffer->data);
    EXPECT_EQ(length, kDecodeWindow);
    // 8193 queued less 8183 consumed leaves 10, handed out in full since that is under a window.
    ASSERT_TRUE(consumeInput(*buffer, kDecodeWindow - 9));
    EXPECT_EQ(drainWindow(*buffer, &length), buffer->data + kDecodeWindow - 9);
    EXPECT_EQ(length, 10u);
    ASSERT_TRUE(consumeInput(*buffer, 10));
    EXPECT_EQ(drainWindow(*buffer, &length), nullptr);
}

TEST(Ac3StreamBufferTest, AnAppendRunningPastTheEndWrapsAndIsMirrored) {
    auto buffer = emptyBuffer();
    // 130000 + 2048 passes the ring's end at 131072: 1072 bytes before the wrap, 976 after.
    emptyAt(*buffer, 130000);
    std::vector<uint8_t> bytes = pattern(2048, 2);
    EXPECT_EQ(appendInput(*buffer, bytes.data(), 2048), 130000);
    EXPECT_EQ(std::memcmp(buffer->data + 130000, bytes.data(), 1072), 0) << "the ring's end";
    EXPECT_EQ(std::memcmp(buffer->data, bytes.data() + 1072, 976), 0) << "the ring's start";
    // The 976 wrapped bytes lie below kSpillBytes, so they are also copied behind the ring.
    EXPECT_EQ(std::memcmp(buffer->data + kRingBytes, bytes.data() + 1072, 976), 0) << "the spill area";
    EXPECT_EQ(buffer->count, 2048u);
}

TEST(Ac3StreamBufferTest, AnAppendAtTheRingsStartIsAlsoWrittenPastItsEnd) {
    auto buffer = emptyBuffer();
    // 129000 + 4072 wraps to 2000, so the next append starts inside the mirrored range and all
    // 2048 bytes land twice.
    emptyAt(*buffer, 129000);
    std::vector<uint8_t> lead = pattern(4072, 3);
    ASSERT_EQ(appendInput(*buffer, lead.data(), 4072), 129000);
    std::vector<uint8_t> bytes = pattern(2048, 4);
    EXPECT_EQ(appendInput(*buffer, bytes.data(), 2048), 2000);
    EXPECT_EQ(std::memcmp(buffer->data + 2000, bytes.data(), 2048), 0);
    EXPECT_EQ(std::memcmp(buffer->data + kRingBytes + 2000, bytes.data(), 2048), 0);
}

// Whatever the sample sizes (also larger than the spill area), a window at
// the read position shows the queued stream in one piece, as far as the
// decoder may read: the window, the longest frame at its end, four bytes.
TEST(Ac3StreamBufferTest, WindowsReadTheQueuedStreamInOnePieceAcrossTheWrap) {
    auto buffer = emptyBuffer();
    // 8192 + 3840 + 4 = 12036 bytes, which must fit the 12288-byte spill area for a window to read
    // without a wrap.
    const uint32_t kDecoderReach = kDecodeWindow + 3840 + 4;
    ASSERT_LE(kDecoderReach, kSpillBytes);
    std::vector<uint8_t> stream = pattern(3 * kRingBytes + 12345, 5);
    std::mt19937 rng(6);
    size_t appended = 0, consumed = 0;
    int wrapsSeen = 0;
    while (appended < stream.size()) {
        uint32_t chunk = std::min<uint32_t>(static_cast<uint32_t>(stream.size() - appended), 1 + rng() % 20000);
        if (buffer->count + chunk > kRingBytes) chunk = kRingBytes - buffer->count;
        int32_t at = appendInput(*buffer, stream.data() + appended, chunk);
        ASSERT_GE(at, 0);
        appended += chunk;
        // Consume while a full reach is queued, and once the stream is all appended, until the
        // ring is empty.
        while (buffer->count >= kDecoderReach || (appended == stream.size() && buffer->count)) {
            uint32_t reach = std::min(buffer->count, kDecoderReach);
            // Reads straight from readPos, past the ring's end when near it, which matches the
            // stream only through the mirror.
            ASSERT_EQ(std::memcmp(buffer->data + buffer->readPos, stream.data() + consumed, reach), 0)
                << "window at ring offset " << buffer->readPos;
            uint32_t take = std::min<uint32_t>(buffer->count, 1 + rng() % 4000);
            uint32_t before = buffer->readPos;
            ASSERT_TRUE(consumeInput(*buffer, take));
            // readPos falling back means it wrapped; the stream is over three rings long, so at
            // least three wraps are expected.
            if (buffer->readPos < before) ++wrapsSeen;
            consumed += take;
        }
    }
    EXPECT_EQ(consumed, stream.size());
    EXPECT_GE(wrapsSeen, 3);
    // After every write, the whole spill area still equals the ring's first kSpillBytes.
    for (uint32_t i = 0; i < kSpillBytes; ++i) ASSERT_EQ(buffer->data[kRingBytes + i], buffer->data[i]) << i;
}

TEST(Ac3StreamBufferTest, AnAppendThatDoesNotFitIsRefusedAndQueuedBytesStay) {
    auto buffer = emptyBuffer();
    // readPos 5000 with kRingBytes - 100 queued leaves 100 free: 131072 - 5000 bytes at the end,
    // 4900 from offset 0.
    emptyAt(*buffer, 5000);
    std::vector<uint8_t> queued = pattern(kRingBytes - 100, 7);
    ASSERT_EQ(appendInput(*buffer, queued.data(), static_cast<uint32_t>(queued.size())), 5000);
    std::vector<uint8_t> more = pattern(101, 8);
    EXPECT_EQ(appendInput(*buffer, more.data(), 101), -1);
    EXPECT_EQ(buffer->count, kRingBytes - 100);
    EXPECT_EQ(std::memcmp(buffer->data + 5000, queued.data(), kRingBytes - 5000), 0);
    EXPECT_EQ(std::memcmp(buffer->data, queued.data() + kRingBytes - 5000, 5000 - 100), 0);
    // Exactly the free space fits.
    EXPECT_EQ(appendInput(*buffer, more.data(), 100), 4900);
    EXPECT_EQ(buffer->count, kRingBytes);
}

TEST(Ac3StreamBufferTest, ConsumingMoreThanQueuedEmptiesTheRingAndItsStamp) {
    auto buffer = emptyBuffer();
    std::vector<uint8_t> bytes = pattern(3000, 9);
    int32_t at = appendInput(*buffer, bytes.data(), 3000);
    notePendingTimestamp(*buffer, at, 777);
    ASSERT_TRUE(consumeInput(*buffer, 1000));
    // After 1000 of 3000, 2000 remain; asking for 2001 resets count, readPos and stamp.
    EXPECT_FALSE(consumeInput(*buffer, 2001));
    EXPECT_EQ(buffer->count, 0u);
    EXPECT_EQ(buffer->readPos, 0u);
    EXPECT_EQ(buffer->pendingPos, -1);
    EXPECT_EQ(buffer->pendingTime, 0);
}

enum class Stamp { Taken, Dropped, Kept };

struct StampCase {
    const char* what;
    uint32_t readPos;
    int32_t pendingPos;
    Stamp expected;
};

// Distances are taken around the ring, e.g. readPos 5000 and stamp 127879: 122879 ahead is past
// half the ring, so it is 8193 behind and kept; readPos 130900 and stamp 50 are 222 apart, so it
// is taken.
const StampCase kStampCases[] = {
    {"at the frame", 40000, 40000, Stamp::Taken},
    {"256 ahead", 40000, 40256, Stamp::Taken},
    {"256 behind", 40000, 39744, Stamp::Taken},
    {"257 ahead: a later frame", 40000, 40257, Stamp::Kept},
    {"257 behind: passed", 40000, 39743, Stamp::Dropped},
    {"8192 behind: passed", 40000, 31808, Stamp::Dropped},
    {"8193 behind", 40000, 31807, Stamp::Kept},
    {"far ahead", 1000, 60000, Stamp::Kept},
    {"just behind, across the wrap", 100, 131000, Stamp::Taken},
    {"passed, across the wrap", 300, 131000, Stamp::Dropped},
    {"passed, 8072 behind across the wrap", 5000, 128000, Stamp::Dropped},
    {"8193 behind across the wrap", 5000, 127879, Stamp::Kept},
    {"just ahead, across the wrap", 130900, 50, Stamp::Taken},
    {"ahead, across the wrap", 130900, 100, Stamp::Kept},
};

class PendingStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(PendingStampTest, IsTakenDroppedOrKeptByItsDistanceAroundTheRing) {
    const StampCase& c = GetParam();
    auto buffer = emptyBuffer();
    // A fresh ring has no stamp, so this one is stored; readPos is then set by hand, as only the
    // two offsets matter.
    notePendingTimestamp(*buffer, c.pendingPos, 123456789);
    buffer->readPos = c.readPos;
    int64_t time = -1;
    bool taken = takePendingTimestamp(*buffer, &time);
    switch (c.expected) {
        case Stamp::Taken:
            EXPECT_TRUE(taken);
            EXPECT_EQ(time, 123456789);
            EXPECT_EQ(buffer->pendingPos, -1);
            break;
        case Stamp::Dropped:
            EXPECT_FALSE(taken);
            EXPECT_EQ(time, -1);
            EXPECT_EQ(buffer->pendingPos, -1);
            break;
        case Stamp::Kept:
            EXPECT_FALSE(taken);
            EXPECT_EQ(time, -1);
            EXPECT_EQ(buffer->pendingPos, c.pendingPos);
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, PendingStampTest, ::testing::ValuesIn(kStampCases));

TEST(Ac3StreamBufferTest, OnlyTheFirstOfTwoStampsWaits) {
    auto buffer = emptyBuffer();
    std::vector<uint8_t> bytes = pattern(2048, 10);
    notePendingTimestamp(*buffer, appendInput(*buffer, bytes.data(), 2048), 1000);
    // The first append starts at 0 and the second at 2048, but the second stamp is ignored while
    // the first waits.
    notePendingTimestamp(*buffer, appendInput(*buffer, bytes.data(), 2048), 2000);
    EXPECT_EQ(buffer->pendingPos, 0);
    EXPECT_EQ(buffer->pendingTime, 1000);
    int64_t time = 0;
    EXPECT_TRUE(takePendingTimestamp(*buffer, &time));
    EXPECT_EQ(time, 1000);
    // After the first stamp is taken none is pending, so nothing is handed over at 2048.
    buffer->readPos = 2048;
    EXPECT_FALSE(takePendingTimestamp(*buffer, &time)) << "the second stamp was never kept";
}

// A stamp near the ring's end that no frame came close to is dropped once
// the read position has wrapped past it, so later stamps are kept again.
TEST(Ac3StreamBufferTest, AStampPassedAcrossTheWrapMakesRoomForTheNext) {
    auto buffer = emptyBuffer();
    emptyAt(*buffer, 129000);
    std::vector<uint8_t> bytes = pattern(2000, 11);
    ASSERT_EQ(appendInput(*buffer, bytes.data(), 2000), 129000);
    // The second 2000-byte append begins at 129000 + 2000 = 131000.
    notePendingTimestamp(*buffer, appendInput(*buffer, bytes.data(), 2000), 5555);
    ASSERT_EQ(buffer->pendingPos, 131000);
    // The next frame read starts 372 bytes past the stamp, after the wrap.
    ASSERT_TRUE(consumeInput(*buffer, 2372));
    ASSERT_EQ(buffer->readPos, 300u);
    int64_t time = 0;
    EXPECT_FALSE(takePendingTimestamp(*buffer, &time));
    EXPECT_EQ(buffer->pendingPos, -1);
    notePendingTimestamp(*buffer, appendInput(*buffer, bytes.data(), 1000), 6666);
    // 1628 bytes are still queued from 300, so the 1000 new bytes begin at 1928.
    EXPECT_EQ(buffer->pendingPos, 1928);
    EXPECT_EQ(buffer->pendingTime, 6666);
}

TEST(Ac3StreamBufferTest, ResetEmptiesRingAndStamp) {
    auto buffer = emptyBuffer();
    std::vector<uint8_t> bytes = pattern(9000, 12);
    notePendingTimestamp(*buffer, appendInput(*buffer, bytes.data(), 9000), 42);
    ASSERT_TRUE(consumeInput(*buffer, 300));
    resetStreamBuffer(*buffer);
    EXPECT_EQ(buffer->count, 0u);
    EXPECT_EQ(buffer->readPos, 0u);
    EXPECT_EQ(buffer->pendingPos, -1);
    EXPECT_EQ(frameWindow(*buffer), nullptr);
}

}  // namespace
}  // namespace audiofilter
