// The coefficient code tables are expanded at compile time from the code
// lists as the standard prints them, so a typo shows up as an overlap or a
// hole (a compile error) rather than as a wrong lookup slot.
#include "video/engine/coefficient_tables.h"

#include <array>
#include <cstddef>

namespace mpeg2 {
namespace {

// bits leaves out the sign bit that follows a coefficient code; run holds either the run or a
// marker.
struct CodeText {
    const char* bits;  // without the sign bit
    uint8_t run;
    uint8_t level;
};

constexpr int textLength(const char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// Expands codes into a table indexed by `width` bits of the stream after
// `skip` bits that must match `prefix`, minus `base`. Every slot must be
// covered by exactly one code, or by the filler for the slots that belong to
// other tables.
template <size_t N, size_t M>
constexpr std::array<CoefficientCode, N> expand(const CodeText (&codes)[M], int width, unsigned base, bool fillUnused) {
    std::array<CoefficientCode, N> table{};
    std::array<bool, N> used{};
    for (const CodeText& code : codes) {
        int length = textLength(code.bits);
        if (length > width) throw "code longer than the table";
        unsigned value = 0;
        for (int b = 0; b < length; ++b) value = value * 2 + (code.bits[b] == '1');
        // A code fills the 2^(width - length) slots that begin with it, shifted down by base: in
        // the 11-bit six-zero table the ten-bit "0000001000" is 8 << 1 = 16, slots 16 and 17,
        // entries 0 and 1, one for each sign bit.
        unsigned first = value << (width - length);
        unsigned count = 1u << (width - length);
        for (unsigned s = first; s < first + count; ++s) {
            // A code whose slots fall outside base..base + N - 1 belongs to another table's range.
            if (s < base || s - base >= N) throw "code outside the table";
            if (used[s - base]) throw "overlapping codes";
            used[s - base] = true;
            table[s - base] = {code.run, code.level, uint8_t(length)};
        }
    }
    // The 8-bit tables pass fillUnused and leave their free slots to the long tables as
    // kRunInvalid with length 0; every other table must be covered completely.
    for (size_t s = 0; s < N; ++s) {
        if (used[s]) continue;
        if (!fillUnused) throw "hole in the table";
        table[s] = {kRunInvalid, 0, 0};
    }
    return table;
}

// Short names so the lists below read like the standard's rows.
constexpr uint8_t EOB = kRunEndOfBlock;
constexpr uint8_t ESC = kRunEscape;

// Short codes shared by the first-code and later-code variants of table B.14.
#define B14_SHORT_CODES                                                                                               \
    {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"00101", 0, 3}, {"00111", 3, 1}, {"00110", 4, 1},                 \
        {"000110", 1, 2}, {"000111", 5, 1}, {"000101", 6, 1}, {"000100", 7, 1}, {"0000110", 0, 4}, {"0000100", 2, 2}, \
        {"0000111", 8, 1}, {"0000101", 9, 1}, {"000001", ESC, 0}, {"00100110", 0, 5}, {"00100001", 0, 6},             \
        {"00100101", 1, 3}, {"00100100", 3, 2}, {"00100111", 10, 1}, {"00100011", 11, 1}, {"00100010", 12, 1}, {      \
        "00100000", 13, 1                                                                                             \
    }

// Only the first code of a non-intra block uses "1" for run 0, level 1; everywhere else "10" is
// end_of_block and "11" is run 0, level 1, so the two lists differ only in these entries.
constexpr CodeText b14FirstCodes[] = {{"1", 0, 1}, B14_SHORT_CODES};
constexpr CodeText b14NextCodes[] = {{"10", EOB, 0}, {"11", 0, 1}, B14_SHORT_CODES};
#undef B14_SHORT_CODES

// B.15 has its own codes up to six leading zeros, hence its own 8-bit table and six-zero row; from
// seven zeros on both tables share long12..long16.
constexpr CodeText b15NextCodes[] = {
    {"0110", EOB, 0},    {"10", 0, 1},        {"010", 1, 1},       {"110", 0, 2},       {"00101", 2, 1},
    {"0111", 0, 3},      {"00111", 3, 1},     {"000110", 4, 1},    {"00110", 1, 2},     {"000111", 5, 1},
    {"0000110", 6, 1},   {"0000100", 7, 1},   {"11100", 0, 4},     {"0000111", 2, 2},   {"0000101", 8, 1},
    {"1111000", 9, 1},   {"000001", ESC, 0},  {"11101", 0, 5},     {"000101", 0, 6},    {"1111001", 1, 3},
    {"00100110", 3, 2},  {"1111010", 10, 1},  {"00100001", 11, 1}, {"00100101", 12, 1}, {"00100100", 13, 1},
    {"000100", 0, 7},    {"00100111", 1, 4},  {"11111100", 2, 3},  {"11111101", 4, 2},  {"1111011", 0, 8},
    {"1111100", 0, 9},   {"00100011", 0, 10}, {"00100010", 0, 11}, {"00100000", 1, 5},  {"11111010", 0, 12},
    {"11111011", 0, 13}, {"11111110", 0, 14}, {"11111111", 0, 15},
};

// Codes with exactly six leading zeros, indexed by the ten bits 0000001xxx minus 8.
constexpr CodeText b14Long10Codes[] = {
    {"0000001000", 16, 1}, {"0000001001", 5, 2},  {"0000001010", 0, 7},  {"0000001011", 2, 3},
    {"0000001100", 1, 4},  {"0000001101", 15, 1}, {"0000001110", 14, 1}, {"0000001111", 4, 2},
};
// Mixes nine- and ten-bit codes: "000000100" is 4 << 1 = 8, slots 8 and 9, entries 0 and 1, so the
// five codes still fill all eight entries.
constexpr CodeText b15Long10Codes[] = {
    {"000000100", 5, 2}, {"000000101", 14, 1}, {"0000001100", 2, 4}, {"0000001101", 16, 1}, {"000000111", 15, 1},
};

// Seven leading zeros and a one: twelve bits from 16 to 31, minus base 16.
constexpr CodeText long12Codes[] = {
    {"000000010000", 0, 11}, {"000000010001", 8, 2},  {"000000010010", 4, 3},  {"000000010011", 0, 10},
    {"000000010100", 2, 4},  {"000000010101", 7, 2},  {"000000010110", 21, 1}, {"000000010111", 20, 1},
    {"000000011000", 0, 9},  {"000000011001", 19, 1}, {"000000011010", 18, 1}, {"000000011011", 1, 5},
    {"000000011100", 3, 3},  {"000000011101", 0, 8},  {"000000011110", 6, 2},  {"000000011111", 17, 1},
};
// Each longer table adds one zero: 13 to 16 bits, each still 16 codes valued 16..31 at its width.
constexpr CodeText long13Codes[] = {
    {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1}, {"0000000011100", 25, 1},
    {"0000000011011", 26, 1}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13}, {"0000000011000", 0, 14},
    {"0000000010111", 0, 15}, {"0000000010110", 1, 6},  {"0000000010101", 1, 7},  {"0000000010100", 2, 5},
    {"0000000010011", 3, 4},  {"0000000010010", 5, 3},  {"0000000010001", 9, 2},  {"0000000010000", 10, 2},
};
constexpr CodeText long14Codes[] = {
    {"00000000011111", 0, 16}, {"00000000011110", 0, 17}, {"00000000011101", 0, 18}, {"00000000011100", 0, 19},
    {"00000000011011", 0, 20}, {"00000000011010", 0, 21}, {"00000000011001", 0, 22}, {"00000000011000", 0, 23},
    {"00000000010111", 0, 24}, {"00000000010110", 0, 25}, {"00000000010101", 0, 26}, {"00000000010100", 0, 27},
    {"00000000010011", 0, 28}, {"00000000010010", 0, 29}, {"00000000010001", 0, 30}, {"00000000010000", 0, 31},
};
constexpr CodeText long15Codes[] = {
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34}, {"000000000010101", 0, 35},
    {"000000000010100", 0, 36}, {"000000000010011", 0, 37}, {"000000000010010", 0, 38}, {"000000000010001", 0, 39},
    {"000000000010000", 0, 40}, {"000000000011111", 1, 8},  {"000000000011110", 1, 9},  {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13}, {"000000000011001", 1, 14},
};
constexpr CodeText long16Codes[] = {
    {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16}, {"0000000000010001", 1, 17}, {"0000000000010000", 1, 18},
    {"0000000000010100", 6, 3},  {"0000000000011010", 11, 2}, {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2}, {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2}, {"0000000000011111", 27, 1},
    {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1}, {"0000000000011100", 30, 1}, {"0000000000011011", 31, 1},
};

// The 8-bit tables leave indices 0..3 (six leading zeros) to the long tables.
constexpr auto b14First = expand<256>(b14FirstCodes, 8, 0, true);
constexpr auto b14Next = expand<256>(b14NextCodes, 8, 0, true);
constexpr auto b15Next = expand<256>(b15NextCodes, 8, 0, true);
constexpr auto b14Long10 = expand<8>(b14Long10Codes, 10, 8, false);
constexpr auto b15Long10 = expand<8>(b15Long10Codes, 10, 8, false);
constexpr auto long12 = expand<16>(long12Codes, 12, 16, false);
constexpr auto long13 = expand<16>(long13Codes, 13, 16, false);
constexpr auto long14 = expand<16>(long14Codes, 14, 16, false);
constexpr auto long15 = expand<16>(long15Codes, 15, 16, false);
constexpr auto long16 = expand<16>(long16Codes, 16, 16, false);

// True when the unused slots are exactly 0..3, the patterns with six or more leading zeros, so no
// short code is missing and none reaches into the long tables.
constexpr bool onlyLowSlotsUnused(const std::array<CoefficientCode, 256>& table) {
    for (int s = 0; s < 256; ++s)
        if ((table[s].run == kRunInvalid) != (s < 4)) return false;
    return true;
}
static_assert(onlyLowSlotsUnused(b14First) && onlyLowSlotsUnused(b14Next) && onlyLowSlotsUnused(b15Next));

// A 9- or 11-bit table from an 8-bit one and, for 11 bits, the row of codes
// with six leading zeros: every short code is at most 8 bits and every code
// with six zeros at most 10, so the sign bit is among the bits.
template <size_t N>
constexpr std::array<SignedCode, N> withSigns(const std::array<CoefficientCode, 256>& table,
                                              const std::array<CoefficientCode, 16>& sixZeros, bool intra) {
    // 9 bits for the 512-entry intra tables, 11 for the 2048-entry non-intra ones.
    constexpr int bits = N == 512 ? 9 : 11;
    std::array<SignedCode, N> signedTable{};
    for (int s = 0; s < int(N); ++s) {
        CoefficientCode code = {kRunInvalid, 0, 0};
        // If the first six bits are not all zero the entry is the short code under the top eight
        // bits; with 11 bits, indices 16..31 (exactly six zeros, then a one) take the six-zero
        // row; every other index stays invalid and is resolved through dctLongRows.
        if (s >> (bits - 6))
            code = table[s >> (bits - 8)];
        else if (bits == 11 && s >= 16)
            code = sixZeros[s - 16];
        SignedCode& e = signedTable[s];
        // A coefficient's step is run + 1, so adding it to the scan index skips the run of zeros
        // and lands one past the coefficient itself.
        e.step = code.run == kRunEndOfBlock ? kStepEndOfBlock
                 : code.run == kRunEscape   ? kStepEscape
                 : code.run == kRunInvalid  ? kStepInvalid
                                            : uint8_t(code.run + 1);
        // Markers consume only their code, and the invalid filler, of length 0, consumes nothing.
        e.consumed = code.length;
        if (code.run < kRunEndOfBlock) {
            // Throws at compile time when the sign bit would fall past the index.
            if (code.length > bits - 1) throw "a code too long for the table";
            e.consumed = uint8_t(code.length + 1);
            // Non-intra entries hold 2 level + 1, the factor the non-intra dequantisation
            // multiplies by before its shift of 5.
            e.magnitude = uint8_t(intra ? code.level : 2 * code.level + 1);
            // The sign is the bit just after the code, bits - 1 - length places from the bottom:
            // in a 9-bit table a 3-bit code has it at s >> 5; the field is all ones when that bit
            // is 1.
            e.sign = int8_t(-((s >> (bits - 1 - code.length)) & 1));
        }
    }
    return signedTable;
}
// Re-expanded at 11 bits with base 16, so this row, like long12..long16, is indexed by the leading
// one and the four bits after it: 16 entries, two for each ten-bit code.
constexpr auto b14SixZeros = expand<16>(b14Long10Codes, 11, 16, false);
constexpr auto b15SixZeros = expand<16>(b15Long10Codes, 11, 16, false);
constexpr auto b14IntraSigned = withSigns<512>(b14Next, b14SixZeros, true);
constexpr auto b15IntraSigned = withSigns<512>(b15Next, b15SixZeros, true);
// Non-intra lookups take 11 bits, so codes with six leading zeros are found in the table itself;
// intra lookups take 9 and go to dctLongRows for them.
constexpr auto b14FirstNonIntraSigned = withSigns<2048>(b14First, b14SixZeros, false);
constexpr auto b14NonIntraSigned = withSigns<2048>(b14Next, b14SixZeros, false);

// Row k holds the codes with 6 + k leading zeros, so a lookup indexes it by zeros - 6 and the five
// bits from the leading one on, minus 16.
constexpr LongCodeRows longRowsOf(const std::array<CoefficientCode, 16>& sixZeros) {
    return {sixZeros, long12, long13, long14, long15, long16};
}

}  // namespace

// Index 0 for table B.14, 1 for B.15.
constinit const std::array<LongCodeRows, 2> dctLongRows = {
    longRowsOf(b14SixZeros),
    longRowsOf(b15SixZeros),
};
constinit const std::array<SignedCode, 512> dctB14IntraSigned = b14IntraSigned;
constinit const std::array<SignedCode, 512> dctB15IntraSigned = b15IntraSigned;
constinit const std::array<SignedCode, 2048> dctB14FirstNonIntraSigned = b14FirstNonIntraSigned;
constinit const std::array<SignedCode, 2048> dctB14NonIntraSigned = b14NonIntraSigned;
// The unsigned tables, read by the reference decoder one width at a time.
constinit const std::array<CoefficientCode, 256> dctB14First = b14First;
constinit const std::array<CoefficientCode, 256> dctB14Next = b14Next;
constinit const std::array<CoefficientCode, 256> dctB15Next = b15Next;
constinit const std::array<CoefficientCode, 8> dctB14Long10 = b14Long10;
constinit const std::array<CoefficientCode, 8> dctB15Long10 = b15Long10;
constinit const std::array<CoefficientCode, 16> dctLong12 = long12;
constinit const std::array<CoefficientCode, 16> dctLong13 = long13;
constinit const std::array<CoefficientCode, 16> dctLong14 = long14;
constinit const std::array<CoefficientCode, 16> dctLong15 = long15;
constinit const std::array<CoefficientCode, 16> dctLong16 = long16;

// Scan index to raster position: row 0 is the zigzag order, row 1 the alternate scan.
const uint8_t scanOrders[2][64] = {
    {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
     41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
     30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63},
    {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
     4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
     52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63},
};

}  // namespace mpeg2
