// Presentation-time map: window, dropping of older entries, full map.
#include <vector>

#include "spine_test_support.h"
#include "video/engine/pts_map.h"

namespace {

using namespace mpeg2;

class PtsMapTest : public spine_test::EngineTest {
protected:
    static void push(uint32_t position, ReferenceTime time) { pushPts(position, &time); }
    static uint32_t entryCount() { return (ptsMap.writeIndex + kPtsSlots - ptsMap.readIndex) % kPtsSlots; }
};

TEST_F(PtsMapTest, WindowAroundTheReadByteIsInclusive) {
    struct Case {
        uint32_t readByte;
        uint32_t entry;
        bool matches;
    } cases[] = {
        {100, 0, true},  // window raised to 0 ... 4,096
        {100, 4096, true},
        {100, 4097, false},
        {5000, 2952, true},
        {5000, 2951, false},
        {5000, 7048, true},
        {5000, 7049, false},
        // Recorded 1,000 bytes before the ring end, read 500 bytes after the wrap.
        {500, kRingBytes - 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.readByte << " " << c.entry);
        resetBitstream();
        push(c.entry, 77);
        bitstreamRing.readPosition = c.readByte * 8;
        ReferenceTime t = -1;
        EXPECT_EQ(findPts(&t), c.matches ? 1 : 0);
        EXPECT_EQ(t, c.matches ? 77 : -1);
        EXPECT_EQ(entryCount(), c.matches ? 0u : 1u);
    }
}

TEST_F(PtsMapTest, MatchDropsItAndEveryOlderEntry) {
    push(1000, 1);
    push(3000, 3);
    push(9000, 9);
    bitstreamRing.readPosition = 5000 * 8;
    ReferenceTime t = 0;
    EXPECT_EQ(findPts(&t), 1);
    EXPECT_EQ(t, 3);
    EXPECT_EQ(entryCount(), 1u);
    EXPECT_EQ(ptsMap.entries[ptsMap.readIndex].bytePosition, 9000u);
}

TEST_F(PtsMapTest, FullMapDropsTheOldest) {
    for (int i = 0; i < 1024; ++i) push(uint32_t(i * 10000 % kRingBytes), i);
    EXPECT_EQ(entryCount(), 1023u);
    EXPECT_EQ(ptsMap.entries[ptsMap.readIndex].time, 1);
    // Keeps working across the slot wrap.
    for (int i = 0; i < 1500; ++i) push(100, 5000 + i);
    EXPECT_EQ(entryCount(), 1023u);
    bitstreamRing.readPosition = 0;
    ReferenceTime t = 0;
    EXPECT_EQ(findPts(&t), 1);
    EXPECT_EQ(t, 5000 + 1500 - 1023);
}

TEST_F(PtsMapTest, EmptyMapLeavesTheTimeUntouched) {
    ReferenceTime t = 42;
    EXPECT_EQ(findPts(&t), 0);
    EXPECT_EQ(t, 42);
}

// A picture's time: the newest entry at or up to 2,048 bytes before its start
// code; older entries go, those behind the start code stay.
TEST_F(PtsMapTest, PictureTakesTheNewestEntryBeforeItsStartCode) {
    struct Case {
        const char* name;
        std::vector<uint32_t> entries;  // oldest first; entry k has time k + 1
        uint32_t pictureStart;
        ReferenceTime time;  // 0: no time
        uint32_t left;       // entries kept
    } cases[] = {
        {"entry at the start code", {5000}, 5000, 1, 0},
        {"entry 2,048 bytes before", {2952}, 5000, 1, 0},
        {"entry 2,049 bytes before: stale, dropped", {2951}, 5000, 0, 0},
        {"entry behind the start code: kept", {5001}, 5000, 0, 1},
        {"newest before wins, the one behind stays", {3000, 4000, 4900, 6000}, 5000, 3, 1},
        {"across the ring's wrap", {kRingBytes - 1000, 300}, 500, 2, 0},
        {"recorded before the wrap, picture after it", {kRingBytes - 1000}, 500, 1, 0},
        {"picture before the wrap, entry after it: kept", {100}, kRingBytes - 10, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetBitstream();
        for (size_t k = 0; k < c.entries.size(); ++k) push(c.entries[k], ReferenceTime(k + 1));
        ptsMap.pictureStart = c.pictureStart;
        ReferenceTime t = -1;
        EXPECT_EQ(findPictureTime(&t), c.time != 0 ? 1 : 0);
        EXPECT_EQ(t, c.time != 0 ? c.time : -1);
        EXPECT_EQ(entryCount(), c.left);
    }
    // A second picture in the payload whose time the first one took has none,
    // and leaves the next payload's time to its own first picture.
    resetBitstream();
    push(1000, 7);
    push(3000, 8);
    ptsMap.pictureStart = 1200;
    ReferenceTime t = 0;
    EXPECT_EQ(findPictureTime(&t), 1);
    EXPECT_EQ(t, 7);
    ptsMap.pictureStart = 1700;
    EXPECT_EQ(findPictureTime(&t), 0);
    ptsMap.pictureStart = 3100;
    EXPECT_EQ(findPictureTime(&t), 1);
    EXPECT_EQ(t, 8);
}

}  // namespace
