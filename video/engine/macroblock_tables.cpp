// The code tables, built at compile time from the codes as written in the
// standard.
#include "video/engine/macroblock_tables.h"

#include <cstddef>

namespace mpeg2 {

namespace {

// One code as the standard prints it, with the value its table entry decodes to; buildTable adds
// each non-space character as a bit, so only '0' and '1' belong here.
struct Code {
    const char* bits;  // '0' and '1'; spaces ignored
    int value;
};

// Expands a prefix code into a direct lookup on a Bits-wide peek: a code of length L owns every
// entry whose top L bits are its bits, 2^(Bits - L) of them. Entries that no code owns keep length
// 0 from the value-initialized array. Each code must be at most Bits long.
template <int Bits, std::size_t N>
constexpr std::array<VlcEntry, (1 << Bits)> buildTable(const Code (&codes)[N]) {
    std::array<VlcEntry, (1 << Bits)> table{};
    for (const Code& code : codes) {
        int prefix = 0, length = 0;
        for (const char* c = code.bits; *c; ++c) {
            if (*c == ' ') continue;
            prefix = prefix * 2 + (*c - '0');
            ++length;
        }
        // For example, "011" (increment 2) in the 11-bit table gives prefix 3, length 3, free 8,
        // so entries 768 to 1023 all become {2, 3}.
        const int free = Bits - length;
        for (int tail = 0; tail < (1 << free); ++tail)
            table[(prefix << free) | tail] = {int8_t(code.value), uint8_t(length)};
    }
    return table;
}

// The longest codes are 11 bits, the table width; the smallest prefix filled is that of "0000 0011
// 000", entry 24.
constexpr Code kAddressIncrementCodes[] = {
    {"1", 1},
    {"011", 2},
    {"010", 3},
    {"0011", 4},
    {"0010", 5},
    {"0001 1", 6},
    {"0001 0", 7},
    {"0000 111", 8},
    {"0000 110", 9},
    {"0000 1011", 10},
    {"0000 1010", 11},
    {"0000 1001", 12},
    {"0000 1000", 13},
    {"0000 0111", 14},
    {"0000 0110", 15},
    {"0000 0101 11", 16},
    {"0000 0101 10", 17},
    {"0000 0101 01", 18},
    {"0000 0101 00", 19},
    {"0000 0100 11", 20},
    {"0000 0100 10", 21},
    {"0000 0100 011", 22},
    {"0000 0100 010", 23},
    {"0000 0100 001", 24},
    {"0000 0100 000", 25},
    {"0000 0011 111", 26},
    {"0000 0011 110", 27},
    {"0000 0011 101", 28},
    {"0000 0011 100", 29},
    {"0000 0011 011", 30},
    {"0000 0011 010", 31},
    {"0000 0011 001", 32},
    {"0000 0011 000", 33},
};

// Flags: 0x01 intra, 0x02 pattern, 0x04 backward, 0x08 forward, 0x10 quant.
constexpr Code kMacroblockTypePCodes[] = {
    {"1", 0x0A}, {"01", 0x02}, {"001", 0x08}, {"0001 1", 0x01}, {"0001 0", 0x1A}, {"0000 1", 0x12}, {"0000 01", 0x11},
};

// Same flag bits as the P table above; every value fits the int8_t of an entry.
constexpr Code kMacroblockTypeBCodes[] = {
    {"10", 0x0C},     {"11", 0x0E},     {"010", 0x04},     {"011", 0x06},     {"0010", 0x08},    {"0011", 0x0A},
    {"0001 1", 0x01}, {"0001 0", 0x1E}, {"0000 11", 0x1A}, {"0000 10", 0x16}, {"0000 01", 0x11},
};

// Magnitudes 0 to 16 only; the longest code is 10 bits, matching the 10-bit table.
constexpr Code kMotionCodes[] = {
    {"1", 0},
    {"01", 1},
    {"001", 2},
    {"0001", 3},
    {"0000 11", 4},
    {"0000 101", 5},
    {"0000 100", 6},
    {"0000 011", 7},
    {"0000 0101 1", 8},
    {"0000 0101 0", 9},
    {"0000 0100 1", 10},
    {"0000 0100 01", 11},
    {"0000 0100 00", 12},
    {"0000 0011 11", 13},
    {"0000 0011 10", 14},
    {"0000 0011 01", 15},
    {"0000 0011 00", 16},
};

}  // namespace

// Each width is the longest code of its list, so one peek of that many bits finds any code.
constexpr std::array<VlcEntry, 2048> kAddressIncrementTable = buildTable<11>(kAddressIncrementCodes);
constexpr std::array<VlcEntry, 64> kMacroblockTypeP = buildTable<6>(kMacroblockTypePCodes);
constexpr std::array<VlcEntry, 64> kMacroblockTypeB = buildTable<6>(kMacroblockTypeBCodes);
constexpr std::array<VlcEntry, 1024> kMotionCodeTable = buildTable<10>(kMotionCodes);

}  // namespace mpeg2
