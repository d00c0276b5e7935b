/*
 * Builds DVD-like packs from a small layout (a pack header, one private stream 1 packet and a
 * padding packet) and checks which ones findAc3Payload takes and where it finds the AC-3 bytes,
 * including start codes at the edge of the search, short samples, and packet lengths that run past
 * the sample or stop short of the headers.
 */
#include "audio/filter/core/pack_payload.h"

#include <gtest/gtest.h>

#include <vector>

namespace audiofilter {
namespace {

// The defaults put the payload at 14 + 9 + 5 + 4 = 32.
struct PackLayout {
    uint32_t lead = 14;  // pack header bytes before the PES start code
    uint8_t substream = 0x80;
    uint8_t headerDataLength = 5;
    uint32_t payload = 1500;  // AC-3 bytes in the packet
    uint32_t total = 2048;    // sample length; a padding packet fills the rest
};

// A DVD pack: pack header, private stream 1 packet, padding packet.
std::vector<uint8_t> makePack(const PackLayout& l) {
    // Unwritten bytes stay 0xFF and the lead bytes 0x44, so neither forms a start code.
    std::vector<uint8_t> pack(l.total, 0xFF);
    for (uint32_t i = 0; i < l.lead && i < pack.size(); ++i) pack[i] = 0x44;
    if (l.lead >= 4) {
        pack[0] = 0;
        pack[1] = 0;
        pack[2] = 1;
        pack[3] = 0xBA;
    }
    uint32_t s = l.lead;
    // The 3 covers the two flag bytes and the header data length byte, followed by the header
    // data, the four-byte substream header and the payload; the PES length counts from s + 6.
    uint32_t packetLength = 3 + l.headerDataLength + 4 + l.payload;
    pack[s] = 0;
    pack[s + 1] = 0;
    pack[s + 2] = 1;
    pack[s + 3] = 0xBD;
    pack[s + 4] = static_cast<uint8_t>(packetLength >> 8);
    pack[s + 5] = static_cast<uint8_t>(packetLength);
    pack[s + 6] = 0x81;
    pack[s + 7] = 0x80;
    pack[s + 8] = l.headerDataLength;
    uint32_t o = s + 9 + l.headerDataLength;
    // Writes the substream header and payload only where they fit in the sample, so the
    // short-sample cases cut them off.
    if (o + 4 <= pack.size()) {
        pack[o] = l.substream;
        pack[o + 1] = 1;
        pack[o + 2] = 0;
        pack[o + 3] = 1;
        for (uint32_t i = 0; i < l.payload && o + 4 + i < pack.size(); ++i)
            pack[o + 4 + i] = static_cast<uint8_t>(i * 7);
        uint32_t end = s + 6 + packetLength;
        // A padding packet follows only when its six header bytes fit; its length covers the rest
        // of the sample.
        if (end + 6 <= pack.size()) {
            uint32_t pad = static_cast<uint32_t>(pack.size()) - end - 6;
            pack[end] = 0;
            pack[end + 1] = 0;
            pack[end + 2] = 1;
            pack[end + 3] = 0xBE;
            pack[end + 4] = static_cast<uint8_t>(pad >> 8);
            pack[end + 5] = static_cast<uint8_t>(pad);
        }
    }
    return pack;
}

struct PackCase {
    const char* what;
    PackLayout layout;
    bool taken;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// Applies one change to the default layout; the table's captureless lambdas convert to this
// function pointer.
PackLayout with(void (*change)(PackLayout&)) {
    PackLayout l;
    change(l);
    return l;
}

// E.g. lead 255 gives 255 + 9 + 5 + 4 = 273; total 600 clamps the packet end to 600, leaving 568;
// lead 200 with header data 90 puts the payload at 303, past the sample's end at 300; header data
// 40 with no payload puts payload and packet end both at 67, so the pack is taken with length 0.
const PackCase kCases[] = {
    {"AC-3 substream 0x80, padding after the packet", PackLayout{}, true, 14 + 9 + 5 + 4, 1500},
    {"substream 0x81 like 0x80", with([](PackLayout& l) { l.substream = 0x81; }), true, 32, 1500},
    {"substream 0x87", with([](PackLayout& l) { l.substream = 0x87; }), true, 32, 1500},
    {"substream 0x88", with([](PackLayout& l) { l.substream = 0x88; }), false},
    {"LPCM substream 0xA0", with([](PackLayout& l) { l.substream = 0xA0; }), false},
    {"subpicture substream 0x20", with([](PackLayout& l) { l.substream = 0x20; }), false},
    {"packet filling the pack", with([](PackLayout& l) { l.payload = 2048 - 14 - 6 - 3 - 5 - 4; }), true, 32,
     2048 - 32},
    {"no PES header data", with([](PackLayout& l) { l.headerDataLength = 0; }), true, 14 + 9 + 4, 1500},
    {"start code at offset 255", with([](PackLayout& l) {
         l.lead = 255;
         l.payload = 100;
     }),
     true, 255 + 18, 100},
    {"start code at offset 256: not searched", with([](PackLayout& l) {
         l.lead = 256;
         l.payload = 100;
     }),
     false},
    {"shorter than 260 bytes", with([](PackLayout& l) {
         l.total = 259;
         l.payload = 50;
     }),
     false},
    {"260 bytes", with([](PackLayout& l) {
         l.total = 260;
         l.payload = 50;
     }),
     true, 32, 50},
    {"packet longer than the sample: cut at the sample's end", with([](PackLayout& l) {
         l.total = 600;
         l.payload = 1500;
     }),
     true, 32, 600 - 32},
    {"headers past the sample's end", with([](PackLayout& l) {
         l.total = 300;
         l.lead = 200;
         l.headerDataLength = 90;
         l.payload = 0;
     }),
     false},
    {"headers past the packet's end", with([](PackLayout& l) {
         l.headerDataLength = 40;
         l.payload = 0;
     }),
     true, 14 + 9 + 40 + 4, 0},
};

class PackPayloadTest : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackPayloadTest, FindsTheAc3BytesOrDropsThePack) {
    const PackCase& c = GetParam();
    std::vector<uint8_t> pack = makePack(c.layout);
    std::optional<PackPayload> payload = findAc3Payload(pack.data(), static_cast<uint32_t>(pack.size()));
    ASSERT_EQ(payload.has_value(), c.taken);
    if (c.taken) {
        EXPECT_EQ(payload->offset, c.offset);
        EXPECT_EQ(payload->length, c.length);
        // Whatever the case, the reported bytes must lie inside the sample.
        EXPECT_LE(payload->offset + payload->length, pack.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Packs, PackPayloadTest, ::testing::ValuesIn(kCases));

TEST(PackPayloadTest, APacketLengthShorterThanItsHeadersDropsThePack) {
    std::vector<uint8_t> pack = makePack(PackLayout{});
    // PES length 11 puts the packet end at 14 + 6 + 11 = 31, one byte before the payload offset
    // 32.
    pack[14 + 4] = 0;
    pack[14 + 5] = 3 + 5 + 3;  // ends inside the substream header
    EXPECT_FALSE(findAc3Payload(pack.data(), static_cast<uint32_t>(pack.size())).has_value());
}

TEST(PackPayloadTest, TheFirstStartCodeWins) {
    // A video packet start code before the audio one is not private stream 1;
    // the first 00 00 01 BD is the one taken.
    PackLayout l;
    l.lead = 40;
    std::vector<uint8_t> pack = makePack(l);
    // 00 00 01 E0 at offset 20, within the 40 lead bytes; its fourth byte is not 0xBD, so the
    // search goes on to 40.
    pack[20] = 0;
    pack[21] = 0;
    pack[22] = 1;
    pack[23] = 0xE0;
    std::optional<PackPayload> payload = findAc3Payload(pack.data(), static_cast<uint32_t>(pack.size()));
    ASSERT_TRUE(payload.has_value());
    // 40 + 9 + 5 + 4.
    EXPECT_EQ(payload->offset, 40u + 18u);
}

}  // namespace
}  // namespace audiofilter
