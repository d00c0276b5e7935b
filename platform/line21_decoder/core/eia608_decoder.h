// An EIA-608 decoder for field 1, channel CC1: byte pairs in, a 15 x 32
// caption screen out. Pop-on, roll-up (2 to 4 rows) and paint-on captions,
// preamble address codes, mid-row codes, special and extended characters,
// tab offsets, erase, backspace and carriage-return commands; each control
// code sent twice in a row takes effect once. Pairs with a parity error in
// their first byte are dropped; a character byte with a parity error shows
// as a solid block.
#pragma once

#include <cstdint>
#include <string>

namespace line21 {

constexpr int kRows = 15;
constexpr int kColumns = 32;

enum class CaptionColour : uint8_t { White, Green, Blue, Cyan, Red, Yellow, Magenta };

struct CaptionCell {
    char16_t character = 0;  // 0: an empty (transparent) cell
    CaptionColour colour = CaptionColour::White;
    bool italic = false;
    bool underline = false;
};

struct CaptionScreen {
    CaptionCell cells[kRows][kColumns];

    void clear();
    void clearRow(int row);
    bool empty() const;
    // The rows that hold anything, top to bottom, joined by '\n'; each from
    // its first to its last occupied cell, empty cells between as spaces.
    std::u16string text() const;
};

enum class CaptionMode : uint8_t { PopOn, RollUp, PaintOn, Text };

class Eia608Decoder {
public:
    Eia608Decoder() { reset(); }

    void reset();
    void decodePair(uint8_t first, uint8_t second);

    const CaptionScreen& displayed() const { return memory_[shown_]; }
    const CaptionScreen& loading() const { return memory_[1 - shown_]; }
    CaptionMode mode() const { return mode_; }
    int cursorRow() const { return row_; }
    int cursorColumn() const { return column_; }
    // True once since the displayed screen last changed.
    bool takeChanged();

private:
    void control(uint8_t code, uint8_t second);
    void command(uint8_t second);
    void preamble(uint8_t code, uint8_t second);
    void midRow(uint8_t second);
    void put(char16_t character);
    void carriageReturn();
    void moveRollUpWindow(int newBaseRow);
    CaptionScreen& target();

    CaptionScreen memory_[2];
    int shown_ = 0;
    CaptionMode mode_ = CaptionMode::PopOn;
    int rollUpRows_ = 2;
    int row_ = kRows - 1;
    int column_ = 0;
    CaptionColour colour_ = CaptionColour::White;
    bool italic_ = false;
    bool underline_ = false;
    bool otherChannel_ = false;  // the last control code was for CC2
    bool haveLastControl_ = false;
    uint8_t lastControl_[2] = {0, 0};
    bool changed_ = false;
};

// The Unicode character of a standard (0x20-0x7F), special (0x30-0x3F after
// 0x11) or extended (0x20-0x3F after 0x12 or 0x13) character code.
char16_t standardCharacter(uint8_t code);
char16_t specialCharacter(uint8_t code);
char16_t extendedCharacter(uint8_t set, uint8_t code);

}  // namespace line21
