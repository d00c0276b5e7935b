// The mantissa loops' private bit reader: the same bits as the shared
// reader, and the shared reader left exactly where its own reads would
// have left it, from every starting point and up to and past the frame's end.
#include <gtest/gtest.h>

#include <vector>

#include "audio/ac3/ac3_bit_cursor.h"
#include "audio/ac3/ac3_bit_reader.h"

namespace ac3 {
namespace {

struct ReaderState {
    uint32_t cache, bitsLeft;
    const uint8_t* next;
};
ReaderState state() { return {bitReader.cache, bitReader.bitsLeft, bitReader.next}; }

TEST(Ac3BitCursor, MatchesTheSharedReaderFromEveryStartAndAcrossTheEnd) {
    std::vector<uint8_t> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0x9E * (i + 1) ^ (i << 3));
    struct Case {
        const char* name;
        std::vector<int> before;  // reads through the shared reader first
        std::vector<int> reads;   // then through the cursor
        size_t frameBytes;
    };
    const std::vector<Case> cases = {
        {"fresh reader", {}, {5, 7, 16, 3, 1, 9}, 40},
        {"cursor reads nothing", {13}, {}, 40},
        {"fresh reader, nothing read", {}, {}, 40},
        {"start inside the cache", {11}, {16, 16, 16, 2}, 40},
        {"start on a byte boundary", {8}, {4, 4, 12}, 40},
        {"cache just used up", {16, 16}, {7, 7, 7}, 40},
        {"ends exactly on a word", {5}, {16, 11}, 40},
        {"many words", {3}, std::vector<int>(60, 5), 40},
        {"runs past the frame's end", {7}, std::vector<int>(30, 13), 23},
        {"starts past the frame's end", {16, 16, 16}, {9, 16, 16}, 4},
    };
    for (const Case& c : cases) {
        // The reference: every read through getBits.
        setBitReader(bytes.data(), bytes.data() + c.frameBytes);
        for (int n : c.before) getBits(n);
        std::vector<uint32_t> expect;
        for (int n : c.reads) expect.push_back(getBits(n));
        const ReaderState ref = state();
        const int64_t refRemaining = bitsRemaining();
        const uint32_t after = getBits(16);

        setBitReader(bytes.data(), bytes.data() + c.frameBytes);
        for (int n : c.before) getBits(n);
        const ReaderState start = state();
        BitCursor cursor;
        for (size_t i = 0; i < c.reads.size(); ++i)
            EXPECT_EQ(cursor.get(c.reads[i]), expect[i]) << c.name << ", read " << i;
        cursor.commit();
        if (c.reads.empty()) {
            EXPECT_EQ(state().next, start.next) << c.name;
            EXPECT_EQ(state().bitsLeft, start.bitsLeft) << c.name;
        } else {
            EXPECT_EQ(state().next, ref.next) << c.name;
            EXPECT_EQ(state().bitsLeft, ref.bitsLeft) << c.name;
            EXPECT_EQ(state().cache, ref.cache) << c.name;
        }
        EXPECT_EQ(bitsRemaining(), refRemaining) << c.name;
        EXPECT_EQ(getBits(16), after) << c.name;
    }
}

}  // namespace
}  // namespace ac3
