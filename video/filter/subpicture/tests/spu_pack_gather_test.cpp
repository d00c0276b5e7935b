/*
 * Tests for finding the subpicture payload inside a pack and for gathering a unit that spans
 * several payloads. The first table walks findSubpicturePayload through its limits on sample size,
 * on where the start code can sit and on the header length, using a pack of 0xAA filler with one
 * packet written into it. The Gathering fixture gives each test a fresh SpuGather and feeds it
 * slices with gatherSpuPayload. It checks the Waiting, Complete and Dropped answers and the length
 * gathered so far.
 */
#include <gtest/gtest.h>

#include <memory>

#include "spu_builder.h"
#include "video/filter/subpicture/spu_pack.h"
#include "video/filter/subpicture/spu_unit.h"

using namespace vfilter;
using namespace spu_test;

namespace {

// One pack to search: the sample size, where 00 00 01 BD is written, the header-length byte at at
// + 8, and the expected answer. An expected offset is at + 10 + headerLength, for example 14 + 10
// + 5 = 29, so one byte after the header is skipped as well.
struct PackCase {
    const char* what;
    size_t size;
    size_t at;
    uint8_t headerLength;
    bool found;
    size_t offset;
};

TEST(SubpicturePack, SizeStartCodeAndHeaderLimits) {
    const PackCase cases[] = {
        {"usual DVD pack", 2048, 14, 5, true, 29},
        {"smallest pack examined", 260, 14, 5, true, 29},
        {"one byte short", 259, 14, 5, false, 0},
        {"last offset searched", 2048, 255, 0, true, 265},
        {"start code too late", 2048, 256, 0, false, 0},
        {"payload starts at the end", 270, 5, 255, true, 270},
        {"payload starts beyond the end", 269, 5, 255, false, 0},
        {"packet header past a short sample's end", 260, 254, 0, false, 0},
    };
    for (const PackCase& c : cases) {
        Bytes pack(c.size, 0xAA);
        // The start code is written only if it fits, and the length and header bytes only if byte
        // at + 8 fits. This lets the last case end the sample inside the packet header.
        if (c.at + 4 <= c.size) {
            pack[c.at] = 0, pack[c.at + 1] = 0, pack[c.at + 2] = 1, pack[c.at + 3] = 0xBD;
            if (c.at + 9 <= c.size) {
                pack[c.at + 4] = pack[c.at + 5] = 0;  // no length: to the end of the sample
                pack[c.at + 8] = c.headerLength;
            }
        }
        // The results show the bounds: 260 bytes is the smallest pack searched, start codes are
        // looked for up to offset 255, and a payload that begins exactly at the end is still
        // found, with length 0.
        const SpuPayload p = findSubpicturePayload(pack.data(), pack.size());
        EXPECT_EQ(p.found, c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(p.offset, c.offset) << c.what;
            // A packet length of 0 runs the payload to the end of the sample, so the length is
            // whatever lies past the offset.
            EXPECT_EQ(p.length, c.size - c.offset) << c.what;
        }
    }
}

TEST(SubpicturePack, OtherStreamsAreNotSubpictures) {
    // Replacing the BD stream id that follows packAround's start code with a video id (E0) makes
    // the packet not a subpicture.
    Bytes pack = packAround(Bytes(100, 1));
    pack[17] = 0xE0;
    EXPECT_FALSE(findSubpicturePayload(pack.data(), pack.size()).found);
}

// packAround pads the pack after the packet, so the length, 100, comes from the packet's own
// length field and not from the end of the sample.
TEST(SubpicturePack, PaddingBehindThePacketIsNotPayload) {
    const Bytes pack = packAround(Bytes(100, 7));
    const SpuPayload p = findSubpicturePayload(pack.data(), pack.size());
    ASSERT_TRUE(p.found);
    EXPECT_EQ(p.offset, 29u);
    EXPECT_EQ(p.length, 100u);
}

class Gathering : public ::testing::Test {
protected:
    std::unique_ptr<SpuGather> g = std::make_unique<SpuGather>();
    SpuGatherResult feed(const Bytes& payload) { return gatherSpuPayload(*g, payload.data(), payload.size()); }
};

TEST_F(Gathering, UnitOverTwoPayloadsCompletesWithTheSecond) {
    Bytes unit(3000, 0x11);
    // The first two bytes of a unit give its total size, big-endian: 3000 is 0x0B, 0xB8.
    unit[0] = 3000 >> 8, unit[1] = 3000 & 255;
    EXPECT_EQ(feed(Bytes(unit.begin(), unit.begin() + 2000)), SpuGatherResult::Waiting);
    EXPECT_EQ(g->length, 2000u);
    EXPECT_EQ(feed(Bytes(unit.begin() + 2000, unit.end())), SpuGatherResult::Complete);
    EXPECT_EQ(gatheredUnitSize(*g), 3000u);
}

// With a declared size of 65,535, the test shows the buffer takes up to 65,536 bytes. 40,000 +
// 25,536 = 65,536 completes, while 40,000 + 25,537 is one byte too many, so everything is dropped
// and the length goes back to 0.
TEST_F(Gathering, OverflowEmptiesTheBufferAndTheNextPayloadStartsANewUnit) {
    Bytes big(40000, 0);
    big[0] = 0xFF, big[1] = 0xFF;  // a unit of 65,535 bytes
    EXPECT_EQ(feed(big), SpuGatherResult::Waiting);
    EXPECT_EQ(feed(Bytes(25536, 0)), SpuGatherResult::Complete);  // exactly 65,536: still fits
    EXPECT_EQ(g->length, 65536u);
    g->length = 40000;
    EXPECT_EQ(feed(Bytes(25537, 0)), SpuGatherResult::Dropped);  // one past
    EXPECT_EQ(g->length, 0u);
    // After a drop, a new 4-byte unit fed to the emptied buffer completes by itself.
    EXPECT_EQ(feed(Bytes{0, 4, 0, 0}), SpuGatherResult::Complete);
}

}  // namespace
