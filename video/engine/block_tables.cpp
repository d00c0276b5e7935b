// The tables are expanded at compile time from the code lists as the
// standard prints them; an overlap or a hole fails the build.
#include "video/engine/block_tables.h"

#include <cstddef>

namespace mpeg2 {
namespace {

// One code as the standard prints it, most significant bit first, and the value it decodes to.
struct CodeText {
    const char* bits;
    uint8_t value;
};

template <size_t N, size_t M>
constexpr std::array<BlockCode, N> expand(const CodeText (&codes)[M], size_t holes) {
    // width is the smallest bit count whose slots reach N: 9 for 512, 10 for 1024.
    int width = 0;
    while ((size_t(1) << width) < N) ++width;
    std::array<BlockCode, N> table{};
    for (const CodeText& code : codes) {
        int length = 0;
        unsigned value = 0;
        for (; code.bits[length]; ++length) value = value * 2 + (code.bits[length] == '1');
        if (length > width) throw "code longer than the table";
        // A code fills every slot that begins with it. In the 9-bit pattern table "111" starts at
        // 7 << 6 = 448 and covers the 64 slots 448..511, so the next nine bits index it whatever
        // follows the code.
        const unsigned first = value << (width - length);
        for (unsigned s = first; s < first + (1u << (width - length)); ++s) {
            // A slot already claimed means one code is a prefix of another.
            if (table[s].length) throw "overlapping codes";
            table[s] = {code.value, uint8_t(length)};
        }
    }
    // The caller states how many bit patterns are no code at all; any other count means a code is
    // missing from the list.
    size_t empty = 0;
    for (const BlockCode& c : table) empty += c.length == 0;
    if (empty != holes) throw "hole in the table";
    return table;
}

// Its longest codes have nine bits, so it fills a 512-slot table; only the nine-zero pattern stays
// empty.
constexpr CodeText patternCodes[] = {
    {"111", 60},       {"1101", 4},       {"1100", 8},       {"1011", 16},      {"1010", 32},      {"10011", 12},
    {"10010", 48},     {"10001", 20},     {"10000", 40},     {"01111", 28},     {"01110", 44},     {"01101", 52},
    {"01100", 56},     {"01011", 1},      {"01010", 61},     {"01001", 2},      {"01000", 62},     {"001111", 24},
    {"001110", 36},    {"001101", 3},     {"001100", 63},    {"0010111", 5},    {"0010110", 9},    {"0010101", 17},
    {"0010100", 33},   {"0010011", 6},    {"0010010", 10},   {"0010001", 18},   {"0010000", 34},   {"00011111", 7},
    {"00011110", 11},  {"00011101", 19},  {"00011100", 35},  {"00011011", 13},  {"00011010", 49},  {"00011001", 21},
    {"00011000", 41},  {"00010111", 14},  {"00010110", 50},  {"00010101", 22},  {"00010100", 42},  {"00010011", 15},
    {"00010010", 51},  {"00010001", 23},  {"00010000", 43},  {"00001111", 25},  {"00001110", 37},  {"00001101", 26},
    {"00001100", 38},  {"00001011", 29},  {"00001010", 45},  {"00001001", 53},  {"00001000", 57},  {"00000111", 30},
    {"00000110", 46},  {"00000101", 54},  {"00000100", 58},  {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39}, {"000000001", 0},
};

constexpr CodeText lumaSizeCodes[] = {
    {"100", 0},   {"00", 1},     {"01", 2},      {"101", 3},      {"110", 4},        {"1110", 5},
    {"11110", 6}, {"111110", 7}, {"1111110", 8}, {"11111110", 9}, {"111111110", 10}, {"111111111", 11},
};

// Ten bits at most here, one more than the luminance codes, hence the 1024-slot table.
constexpr CodeText chromaSizeCodes[] = {
    {"00", 0},     {"01", 1},      {"10", 2},       {"110", 3},       {"1110", 4},        {"11110", 5},
    {"111110", 6}, {"1111110", 7}, {"11111110", 8}, {"111111110", 9}, {"1111111110", 10}, {"1111111111", 11},
};

}  // namespace

// constinit needs constant initialisation, so a throw inside expand stops the build rather than
// the decoder.
constinit const std::array<BlockCode, 512> codedBlockPatternCodes = expand<512>(patternCodes, 1);
constinit const std::array<BlockCode, 512> dcSizeLumaCodes = expand<512>(lumaSizeCodes, 0);
constinit const std::array<BlockCode, 1024> dcSizeChromaCodes = expand<1024>(chromaSizeCodes, 0);

}  // namespace mpeg2
