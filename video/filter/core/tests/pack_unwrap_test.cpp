#include <gtest/gtest.h>

#include <vector>

#include "video/filter/core/pack_unwrap.h"

using namespace vfilter;

namespace {

std::vector<uint8_t> packWithStartCodeAt(size_t size, size_t at, uint8_t headerLength) {
    std::vector<uint8_t> pack(size, 0xAA);
    if (at + 9 <= size) {
        pack[at] = 0;
        pack[at + 1] = 0;
        pack[at + 2] = 1;
        pack[at + 3] = 0xE0;
        pack[at + 8] = headerLength;
    }
    return pack;
}

struct PackCase {
    size_t size;
    size_t startCodeAt;
    uint8_t headerLength;
    bool found;
    size_t offset;
};

TEST(PackUnwrap, CasesOfSizeStartCodeAndHeader) {
    const PackCase cases[] = {
        {2048, 14, 5, true, 28},                            // the usual DVD pack
        {2048, 0, 0, true, 9},     {260, 14, 5, true, 28},  // smallest pack taken
        {259, 14, 5, false, 0},                             // one byte short
        {2048, 255, 0, true, 264},                          // last offset searched
        {2048, 256, 0, false, 0},                           // start code too late
        {260, 255, 255, false, 0},                          // header reaches past the sample
        {290, 30, 255, false, 0},                           // 30 + 9 + 255 > 290
        {294, 30, 255, true, 294},                          // header ends exactly at the end: empty payload
    };
    for (const PackCase& c : cases) {
        std::vector<uint8_t> pack = packWithStartCodeAt(c.size, c.startCodeAt, c.headerLength);
        PackPayload p = unwrapDvdPack(pack.data(), pack.size());
        EXPECT_EQ(p.found, c.found) << "size " << c.size << " at " << c.startCodeAt;
        if (p.found) {
            EXPECT_EQ(p.offset, c.offset);
            EXPECT_EQ(p.offset + p.length, c.size);
        }
    }
}

TEST(PackUnwrap, StartCodeSplitAtTheEndOfTheSearchNeedsNoByteBeyondTheSample) {
    // Start code at 255 of a 260-byte pack: its header-length byte is at 263.
    std::vector<uint8_t> pack(260, 0);
    pack[255] = 0, pack[256] = 0, pack[257] = 1, pack[258] = 0xE0;
    EXPECT_FALSE(unwrapDvdPack(pack.data(), pack.size()).found);
}

TEST(PackUnwrap, FirstStartCodeWinsAndOtherStreamsAreSkipped) {
    std::vector<uint8_t> pack = packWithStartCodeAt(2048, 40, 3);
    pack[14] = 0, pack[15] = 0, pack[16] = 1, pack[17] = 0xBD;  // private stream 1 first
    pack[100] = 0, pack[101] = 0, pack[102] = 1, pack[103] = 0xE0;
    PackPayload p = unwrapDvdPack(pack.data(), pack.size());
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.offset, 52u);
}

}  // namespace
