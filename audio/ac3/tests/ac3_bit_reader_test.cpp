// The bit reader: MSB-first reads across refills, and the frame limit.
#include <gtest/gtest.h>

#include <vector>

#include "audio/ac3/ac3_bit_reader.h"

namespace ac3 {
namespace {

TEST(Ac3BitReader, ReadsMostSignificantFirstAcrossEveryRefillBoundary) {
    const std::vector<uint8_t> bytes = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67,
                                        0x89, 0xAB, 0xCD, 0xEF, 0xF0, 0x0F, 0xAA, 0x55};
    // Widths chosen so reads end exactly on, and straddle, the 32-bit loads.
    const int widths[] = {16, 16, 1, 15, 16, 7, 9, 13, 3, 16, 12};
    setBitReader(bytes.data(), bytes.data() + bytes.size());
    size_t bit = 0;
    for (int n : widths) {
        uint32_t expect = 0;
        for (int i = 0; i < n; ++i, ++bit) expect = (expect << 1) | ((bytes[bit / 8] >> (7 - bit % 8)) & 1);
        EXPECT_EQ(getBits(n), expect) << "read of " << n << " at bit " << bit - n;
        EXPECT_EQ(bitsRemaining(), static_cast<int64_t>(bytes.size() * 8 - bit));
    }
}

TEST(Ac3BitReader, AReadOfExactlyTheRemainingBitsLoadsTheNextWord) {
    const uint8_t bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    setBitReader(bytes, bytes + 8);
    EXPECT_EQ(getBits(16), 0x1234u);
    EXPECT_EQ(bitReader.next, bytes + 4);
    EXPECT_EQ(getBits(16), 0x5678u);  // exactly bitsLeft: loads bytes 4..7
    EXPECT_EQ(bitReader.next, bytes + 8);
    EXPECT_EQ(bitReader.bitsLeft, 32u);
    EXPECT_EQ(getBits(8), 0x9Au);
}

TEST(Ac3BitReader, NothingAtOrPastTheLimitIsLoaded) {
    // The byte after the limit is poison: it must read as zero.
    const uint8_t bytes[8] = {0xFF, 0xFF, 0xFF, 0xAA, 0xFF, 0xFF, 0xFF, 0xFF};
    setBitReader(bytes, bytes + 3);
    EXPECT_EQ(getBits(16), 0xFFFFu);
    EXPECT_EQ(getBits(16), 0xFF00u);
    EXPECT_EQ(bitsRemaining(), -8);
    EXPECT_EQ(getBits(16), 0u);
    EXPECT_LT(bitsRemaining(), 0);
}

}  // namespace
}  // namespace ac3
