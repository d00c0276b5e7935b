/*
 * Drives Eia608Decoder with scripted caption steps and checks the displayed text, the cell
 * attributes and the change flag; it also counts the pairs that fieldOnePairs extracts. feed turns
 * the steps into byte pairs with odd parity set: it sends each control code twice and packs text
 * two characters to a pair. Raw steps pass bytes through unchanged, so parity errors and single or
 * triple codes can be produced. Each screen case uses a fresh decoder and compares the displayed
 * text as UTF-8.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/line21_decoder/core/caption_packet.h"
#include "platform/line21_decoder/core/eia608_decoder.h"

using namespace line21;

namespace {

// Sets bit 7 when the low seven bits hold an even number of ones, which gives the byte odd parity.
// Example: 0x14 becomes 0x94 and 'A' (0x41) becomes 0xC1, while 'C' (0x43) has three ones and
// stays as it is.
uint8_t parity(uint8_t b) {
    b &= 0x7F;
    return __builtin_parity(b) ? b : uint8_t(b | 0x80);
}

struct Pair {
    uint8_t a, b;
};

// Control codes of channel 1.
constexpr Pair RCL{0x14, 0x20}, BS{0x14, 0x21}, DER{0x14, 0x24}, RU2{0x14, 0x25}, RU3{0x14, 0x26}, RDC{0x14, 0x29},
    EDM{0x14, 0x2C}, CR{0x14, 0x2D}, ENM{0x14, 0x2E}, EOC{0x14, 0x2F}, TO2{0x17, 0x22};

// Builds the indent form of a preamble code for a 1-based row: bit 5 marks the lower row of the
// pair, bit 4 the indent, and indent / 4 goes into bits 1-3. Example: pac(15, 4) gives {0x14,
// 0x72}, and pac(15) gives {0x14, 0x70}, which is plain white at column 0.
Pair pac(int row, int indent = 0) {
    static const uint8_t first[] = {0x11, 0x11, 0x12, 0x12, 0x15, 0x15, 0x16, 0x16,
                                    0x17, 0x17, 0x10, 0x13, 0x13, 0x14, 0x14};
    static const bool low[] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1};
    return {first[row - 1], uint8_t(0x40 | (low[row - 1] ? 0x20 : 0) | 0x10 | ((indent / 4) << 1))};
}

struct Step {
    enum Kind { Control, Text, Raw } kind;
    Pair pair{};
    std::string text;
};
Step ctl(Pair p) { return {Step::Control, p, {}}; }
Step txt(const char* t) { return {Step::Text, {}, t}; }
Step raw(uint8_t a, uint8_t b) { return {Step::Raw, {a, b}, {}}; }

// Feeds the steps with parity added: control codes doubled, text two
// characters a pair.
void feed(Eia608Decoder& d, std::initializer_list<Step> steps) {
    for (const Step& s : steps) {
        if (s.kind == Step::Control) {
            d.decodePair(parity(s.pair.a), parity(s.pair.b));
            d.decodePair(parity(s.pair.a), parity(s.pair.b));
        } else if (s.kind == Step::Raw) {
            d.decodePair(s.pair.a, s.pair.b);
        } else {
            // Text of odd length pads its last pair with 0x80, which is 0 with the parity bit set,
            // so the decoder adds nothing for it.
            for (size_t i = 0; i < s.text.size(); i += 2)
                d.decodePair(parity(uint8_t(s.text[i])), i + 1 < s.text.size() ? parity(uint8_t(s.text[i + 1])) : 0x80);
        }
    }
}

// Encodes each UTF-16 unit on its own, in one to three bytes, so expected strings can be written
// as UTF-8 literals. Example: U+266A becomes E2 99 AA.
std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

struct ScreenCase {
    const char* name;
    std::initializer_list<Step> steps;
    const char* displayed;
};

TEST(Eia608Decoder, ScreensAfterCaptionScripts) {
    // ctl already doubles its code, so two ctl(EOC) calls in a row act twice and swap the memories
    // back, which is why the "acts once" case ends blank. Thirty-four characters in one row keep
    // overwriting column 31, so that row ends in "3". A 0x80 0x80 pair between two EOC sends still
    // leaves them a doubled pair, so "Z" stays shown.
    const ScreenCase cases[] = {
        {"pop-on stays hidden until end of caption", {ctl(RCL), ctl(pac(15)), txt("Hidden")}, ""},
        {"pop-on shown at end of caption", {ctl(RCL), ctl(pac(15)), txt("Hello"), ctl(EOC)}, "Hello"},
        {"two rows by preamble codes",
         {ctl(RCL), ctl(pac(14, 4)), txt("Top"), ctl(pac(15, 4)), txt("Bottom"), ctl(EOC)},
         "Top\nBottom"},
        {"end of caption swaps the memories back",
         {ctl(RCL), txt("One"), ctl(EOC), ctl(ENM), txt("Two"), ctl(EOC), ctl(EOC)},
         "One"},
        {"erase non-displayed before loading",
         {ctl(RCL), txt("Old"), ctl(ENM), ctl(pac(15)), txt("New"), ctl(EOC)},
         "New"},
        {"erase displayed memory", {ctl(RCL), txt("Gone"), ctl(EOC), ctl(EDM)}, ""},
        {"doubled control code acts once", {ctl(RCL), txt("A"), ctl(EOC), ctl(EOC)}, ""},
        {"a control code sent three times acts twice",
         {ctl(RCL), txt("A"), raw(parity(0x14), parity(0x2F)), raw(parity(0x14), parity(0x2F)),
          raw(parity(0x14), parity(0x2F))},
         ""},
        {"roll-up two rows",
         {ctl(RU2), ctl(pac(15)), txt("one"), ctl(CR), txt("two"), ctl(CR), txt("three")},
         "two\nthree"},
        {"roll-up three rows keeps three",
         {ctl(RU3), txt("a"), ctl(CR), txt("b"), ctl(CR), txt("c"), ctl(CR), txt("d")},
         "b\nc\nd"},
        {"roll-up from pop-on erases the screen", {ctl(RCL), txt("Pop"), ctl(EOC), ctl(RU2), txt("roll")}, "roll"},
        {"roll-up window moved by a preamble code", {ctl(RU2), txt("up"), ctl(CR), txt("low"), ctl(pac(5))}, "up\nlow"},
        {"paint-on writes straight to the screen", {ctl(RDC), ctl(pac(10)), txt("Paint")}, "Paint"},
        {"backspace removes the last character", {ctl(RDC), txt("Hellp"), ctl(BS), txt("o")}, "Hello"},
        {"delete to end of row", {ctl(RDC), ctl(pac(15)), txt("Keep cut"), ctl(pac(15, 4)), ctl(DER)}, "Keep"},
        {"tab offset moves the cursor", {ctl(RDC), ctl(pac(15)), txt("a"), ctl(TO2), txt("b")}, "a  b"},
        {"mid-row code takes a column", {ctl(RDC), txt("Plain"), ctl(Pair{0x11, 0x22}), txt("green")}, "Plain green"},
        {"special character", {ctl(RDC), txt("note "), ctl(Pair{0x11, 0x37})}, "note \u266A"},
        {"extended character replaces the one before",
         {ctl(RDC), txt("caf"), txt("E"), ctl(Pair{0x12, 0x21})},
         "caf\u00C9"},
        {"standard set exceptions",
         {ctl(RDC), raw(parity(0x5C), parity(0x7E)), raw(parity(0x2A), parity(0x7F))},
         "\u00E9\u00F1\u00E1\u2588"},
        {"cursor stops in the last column",
         {ctl(RDC), ctl(pac(1)), txt("0123456789012345678901234567890123")},
         "01234567890123456789012345678903"},
        {"channel 2 is ignored",
         {ctl(RDC), txt("one"), ctl(Pair{0x1C, 0x29}), txt("two"), ctl(Pair{0x14, 0x29}), txt("!")},
         "one!"},
        {"bad parity in the first byte drops the pair", {ctl(RDC), raw(0x41, parity('B')), txt("C")}, "C"},
        {"bad parity in a character shows a block", {ctl(RDC), raw(parity('A'), 0x42)}, "A\u2588"},
        {"bad parity in a control code drops it", {ctl(RDC), txt("x"), raw(parity(0x14), 0xAC)}, "x"},
        {"padding between doubled codes",
         {ctl(RCL), txt("Z"), raw(parity(0x14), parity(0x2F)), raw(0x80, 0x80), raw(parity(0x14), parity(0x2F))},
         "Z"},
        {"text mode ignores characters", {ctl(RDC), txt("cap"), ctl(Pair{0x14, 0x2A}), txt("text")}, "cap"},
    };
    for (const ScreenCase& c : cases) {
        Eia608Decoder d;
        feed(d, c.steps);
        EXPECT_EQ(utf8(d.displayed().text()), c.displayed) << c.name;
    }
}

TEST(Eia608Decoder, AttributesOfPreambleAndMidRowCodes) {
    Eia608Decoder d;
    // Row 3 in cyan, underlined; then italics; then red.
    feed(d,
         {ctl(RDC), ctl(Pair{0x12, 0x47}), txt("c"), ctl(Pair{0x11, 0x2E}), txt("i"), ctl(Pair{0x11, 0x28}), txt("r")});
    // Preamble 0x12 0x47 has bit 5 clear, so it picks row index 2; attribute 7 gives colour 3
    // (cyan) with underline. Mid-row code 0x2E adds italics and keeps cyan, and 0x28 gives red.
    // Each mid-row code takes a column, so the letters land in columns 0, 2 and 4.
    const CaptionCell* row = d.displayed().cells[2];
    EXPECT_EQ(row[0].character, u'c');
    EXPECT_EQ(row[0].colour, CaptionColour::Cyan);
    EXPECT_TRUE(row[0].underline);
    EXPECT_EQ(row[2].character, u'i');
    EXPECT_TRUE(row[2].italic);
    EXPECT_FALSE(row[2].underline);
    EXPECT_EQ(row[4].character, u'r');
    EXPECT_EQ(row[4].colour, CaptionColour::Red);
    EXPECT_FALSE(row[4].italic);
    // An indent preamble code: white, plain, at column 8 of row 11.
    feed(d, {ctl(Pair{0x10, 0x54}), txt("x")});
    EXPECT_EQ(d.displayed().cells[10][8].character, u'x');
    EXPECT_EQ(d.displayed().cells[10][8].colour, CaptionColour::White);
}

TEST(Eia608Decoder, ChangedOnlyWhenTheScreenChanges) {
    Eia608Decoder d;
    // Clears the flag that reset sets during construction.
    d.takeChanged();
    feed(d, {ctl(RCL), txt("hidden")});
    // Pop-on writes only to the loading memory, so nothing is reported until EOC swaps it in.
    // Paint-on writes raise the flag at once.
    EXPECT_FALSE(d.takeChanged());
    feed(d, {ctl(EOC)});
    EXPECT_TRUE(d.takeChanged());
    EXPECT_FALSE(d.takeChanged());
    feed(d, {ctl(RDC), txt("p")});
    EXPECT_TRUE(d.takeChanged());
}

TEST(CaptionPacket, FieldOnePairsOfTheDvdForm) {
    // Two frames: field 1 pairs 14 20 and 41 42, field 2 pairs dropped.
    const std::vector<uint8_t> block = {0,    0,    1,    0xB2, 'C',  'C',  1,    0xF8, 0x80 | (2 << 1),
                                        0xFF, 0x14, 0x20, 0xFE, 0x80, 0x80, 0xFF, 0x41, 0x42,
                                        0xFE, 0x80, 0x80};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t pairs;
    };
    // Each variant is made from the two-frame block by cutting, changing or appending bytes. Only
    // the number of pairs fieldOnePairs returns is checked, apart from the bytes of the second
    // pair below.
    std::vector<uint8_t> noStartCode(block.begin() + 4, block.end());
    std::vector<uint8_t> cut(block.begin(), block.end() - 4);
    std::vector<uint8_t> other = block;
    other[4] = 'G';
    std::vector<uint8_t> extraField = block;
    extraField[8] |= 1;
    extraField.insert(extraField.end(), {0xFF, 0x43, 0x44});
    std::vector<uint8_t> badMarker = block;
    badMarker[15] = 0x00;
    std::vector<uint8_t> countBeyond = block;
    countBeyond[8] = 0x80 | (31 << 1);
    const Case cases[] = {
        {"with start code", block, 2},
        {"without start code", noStartCode, 2},
        {"cut in the last frame", cut, 1},
        {"other user data", other, 0},
        {"extra field", extraField, 3},
        {"bad marker ends the block", badMarker, 1},
        {"count beyond the data", countBeyond, 2},
        {"start code only", {0, 0, 1, 0xB2}, 0},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(fieldOnePairs(c.bytes.data(), c.bytes.size()).size(), c.pairs) << c.name;
    // The pair bytes come back exactly as they stand in the block.
    const auto pairs = fieldOnePairs(block.data(), block.size());
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].first, 0x41);
    EXPECT_EQ(pairs[1].second, 0x42);
}

}  // namespace
