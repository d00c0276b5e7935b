/*
 * Decodes byte pairs into two caption memories, and shown_ picks which one is displayed.
 * decodePair checks parity and filters repeated control pairs, then hands each control pair to
 * control or writes printable bytes through put. control sorts a code into the preamble, mid-row,
 * special, extended, command or tab group, and command switches modes and erases or swaps the
 * memories. put writes into target(), and outside pop-on it raises changed_, which takeChanged
 * reports once and clears.
 */
#include "platform/line21_decoder/core/eia608_decoder.h"

namespace line21 {

namespace {

// XOR-folds the eight bits into bit 0, which ends as 1 when the count of set bits is odd. Example:
// 0x94 (three bits set) gives true and 0x14 (two) gives false.
bool oddParity(uint8_t byte) {
    byte ^= byte >> 4;
    byte ^= byte >> 2;
    byte ^= byte >> 1;
    return byte & 1;
}

// Row (0-based) of a preamble address code by its first byte (channel bit
// cleared) and bit 5 of its second byte.
int preambleRow(uint8_t code, bool lower) {
    // Each first byte names a pair of rows and the lower flag picks the second of them. 0x10 gives
    // row 10 either way, and any other byte gives -1, which preamble ignores.
    switch (code) {
        case 0x11: return lower ? 1 : 0;
        case 0x12: return lower ? 3 : 2;
        case 0x15: return lower ? 5 : 4;
        case 0x16: return lower ? 7 : 6;
        case 0x17: return lower ? 9 : 8;
        case 0x10: return 10;
        case 0x13: return lower ? 12 : 11;
        case 0x14: return lower ? 14 : 13;
        default: return -1;
    }
}

}  // namespace

void CaptionScreen::clear() {
    for (int r = 0; r < kRows; ++r) clearRow(r);
}

void CaptionScreen::clearRow(int row) {
    for (CaptionCell& c : cells[row]) c = CaptionCell{};
}

// Cells holding only spaces count as empty, so a screen of nothing but mid-row spaces is reported
// empty.
bool CaptionScreen::empty() const {
    for (const auto& row : cells)
        for (const CaptionCell& c : row)
            if (c.character && c.character != u' ') return false;
    return true;
}

// A row with no non-zero cell adds no line. Example: 'a' in column 0 and 'b' in column 3 give "a
// b", because the zero cells between them become spaces.
std::u16string CaptionScreen::text() const {
    std::u16string out;
    for (const auto& row : cells) {
        int first = -1, last = -1;
        for (int c = 0; c < kColumns; ++c) {
            if (!row[c].character) continue;
            if (first < 0) first = c;
            last = c;
        }
        if (first < 0) continue;
        if (!out.empty()) out += u'\n';
        for (int c = first; c <= last; ++c) out += row[c].character ? row[c].character : u' ';
    }
    return out;
}

// Restores the pop-on start state with both memories cleared. changed_ is set, so the first
// takeChanged after construction reports true.
void Eia608Decoder::reset() {
    memory_[0].clear();
    memory_[1].clear();
    shown_ = 0;
    mode_ = CaptionMode::PopOn;
    rollUpRows_ = 2;
    row_ = kRows - 1;
    column_ = 0;
    colour_ = CaptionColour::White;
    italic_ = underline_ = false;
    otherChannel_ = false;
    haveLastControl_ = false;
    changed_ = true;
}

bool Eia608Decoder::takeChanged() {
    const bool was = changed_;
    changed_ = false;
    return was;
}

// In pop-on the hidden memory loads until end of caption swaps the two; roll-up, paint-on and text
// write the displayed memory.
CaptionScreen& Eia608Decoder::target() { return mode_ == CaptionMode::PopOn ? memory_[1 - shown_] : memory_[shown_]; }

void Eia608Decoder::decodePair(uint8_t first, uint8_t second) {
    // A parity error in the first byte drops the whole pair and forgets the last control code, so
    // a following copy of that code acts again.
    if (!oddParity(first)) {
        haveLastControl_ = false;
        return;
    }
    // The parity of the second byte is only consulted later: a bad control pair is dropped, and a
    // bad character byte becomes a solid block.
    const bool secondGood = oddParity(second);
    first &= 0x7F;
    second &= 0x7F;
    // Padding between captions; it does not break a doubled control code.
    if (first == 0 && second == 0) return;
    // First bytes 0x10-0x1F start a control pair. A pair equal to the one just handled is skipped
    // and the memory cleared, so a code sent three times acts twice.
    if (first >= 0x10 && first < 0x20) {
        if (!secondGood) {
            haveLastControl_ = false;
            return;
        }
        if (haveLastControl_ && lastControl_[0] == first && lastControl_[1] == second) {
            haveLastControl_ = false;
            return;
        }
        haveLastControl_ = true;
        lastControl_[0] = first;
        lastControl_[1] = second;
        control(first, second);
        return;
    }
    // Any character pair ends a pending repeat. Characters are ignored after a channel-2 control
    // code, in text mode, or when the first byte is below 0x10.
    haveLastControl_ = false;
    if (otherChannel_ || mode_ == CaptionMode::Text || first < 0x20) return;
    put(standardCharacter(first));
    // A second byte below 0x20, such as 0 padding, adds nothing.
    if (!secondGood)
        put(u'\u2588');
    else if (second >= 0x20)
        put(standardCharacter(second));
}

// Bit 3 of the first byte marks channel 2, and the flag stays set until the next control code,
// muting characters in between. Masking with 0xF7 then folds the remaining codes onto channel 1's
// values.
void Eia608Decoder::control(uint8_t first, uint8_t second) {
    otherChannel_ = (first & 0x08) != 0;
    if (otherChannel_) return;
    const uint8_t code = first & 0xF7;
    // Second bytes 0x40-0x7F are preamble codes whatever the first byte is; every later group
    // needs both the first byte and the range of the second byte to match.
    if (second >= 0x40) {
        preamble(code, second);
    } else if (code == 0x11 && second >= 0x20 && second < 0x30) {
        midRow(second);
    } else if (code == 0x11 && second >= 0x30) {
        if (mode_ != CaptionMode::Text) put(specialCharacter(second));
    } else if ((code == 0x12 || code == 0x13) && second >= 0x20) {
        // Replaces the standard character sent before it for older decoders.
        if (mode_ == CaptionMode::Text) return;
        // Stepping back one column makes the extended character overwrite the cell just written;
        // at column 0 it is written in place.
        if (column_ > 0) {
            --column_;
            target().cells[row_][column_] = CaptionCell{};
        }
        put(extendedCharacter(code, second));
    } else if (code == 0x14 && second >= 0x20 && second < 0x30) {
        command(second);
    } else if (code == 0x17 && second >= 0x21 && second <= 0x23) {
        // Tab offsets move the cursor right by 1 to 3 columns, stopping at 31. Example: column 30
        // plus a tab of 2 gives 32, which is clamped to 31.
        column_ += second - 0x20;
        if (column_ > kColumns - 1) column_ = kColumns - 1;
    }
}

void Eia608Decoder::command(uint8_t second) {
    switch (second) {
        case 0x20:  // resume caption loading
            mode_ = CaptionMode::PopOn;
            break;
        case 0x21:  // backspace
            if (mode_ == CaptionMode::Text) break;
            // At column 0 backspace does nothing; otherwise it clears the cell to the left and
            // moves there.
            if (column_ > 0) {
                --column_;
                target().cells[row_][column_] = CaptionCell{};
                if (mode_ != CaptionMode::PopOn) changed_ = true;
            }
            break;
        case 0x24:  // delete to end of row
            if (mode_ == CaptionMode::Text) break;
            for (int c = column_; c < kColumns; ++c) target().cells[row_][c] = CaptionCell{};
            if (mode_ != CaptionMode::PopOn) changed_ = true;
            break;
        case 0x25:
        case 0x26:
        case 0x27: {  // roll-up, 2 to 4 rows
            // Coming from another mode wipes both memories and puts the base row at the bottom; a
            // roll-up code sent while already in roll-up keeps the text and only resizes the
            // window.
            if (mode_ != CaptionMode::RollUp) {
                memory_[0].clear();
                memory_[1].clear();
                changed_ = true;
                row_ = kRows - 1;
            }
            mode_ = CaptionMode::RollUp;
            rollUpRows_ = second - 0x25 + 2;
            // 0x25-0x27 give 2 to 4 rows. If the window would reach above row 0, its text is moved
            // down. Example: 3 rows with base row 1 moves the base to row 2.
            if (row_ < rollUpRows_ - 1) moveRollUpWindow(rollUpRows_ - 1);
            // Rows above a smaller window go.
            for (int r = 0; r <= row_ - rollUpRows_; ++r) memory_[shown_].clearRow(r);
            column_ = 0;
            changed_ = true;
            break;
        }
        case 0x29:  // resume direct captioning
            mode_ = CaptionMode::PaintOn;
            break;
        case 0x2A:  // text restart
        case 0x2B:  // resume text display
            mode_ = CaptionMode::Text;
            break;
        case 0x2C:  // erase displayed memory
            memory_[shown_].clear();
            changed_ = true;
            break;
        case 0x2D:  // carriage return
            if (mode_ == CaptionMode::RollUp) carriageReturn();
            break;
        case 0x2E:  // erase non-displayed memory
            memory_[1 - shown_].clear();
            break;
        case 0x2F:  // end of caption: the loaded caption is shown
            // The previously displayed memory becomes the loading one with its contents kept, so a
            // second end of caption shows it again.
            shown_ = 1 - shown_;
            mode_ = CaptionMode::PopOn;
            changed_ = true;
            break;
        default:  // alarm, flash and the caption-on/off codes change nothing here
            break;
    }
}

void Eia608Decoder::preamble(uint8_t code, uint8_t second) {
    // Bit 5 of the second byte picks the lower row of the pair.
    const int row = preambleRow(code, (second & 0x20) != 0);
    if (row < 0 || mode_ == CaptionMode::Text) return;
    const uint8_t attribute = second & 0x1F;
    underline_ = attribute & 1;
    // Attributes 0x00-0x0F carry a colour in bits 1-3, where 7 means white italics, and send the
    // cursor to column 0. Attributes 0x10-0x1F are plain white indents of 4 columns each. Example:
    // 0x54 gives attribute 0x14, indent 2, column 8.
    if (attribute < 0x10) {
        const int colour = attribute >> 1;
        italic_ = colour == 7;
        colour_ = colour == 7 ? CaptionColour::White : CaptionColour(colour);
        column_ = 0;
    } else {
        italic_ = false;
        colour_ = CaptionColour::White;
        column_ = ((attribute - 0x10) >> 1) * 4;
    }
    // In roll-up the window's text moves to the new base row, which is kept at least rollUpRows_ -
    // 1 so the whole window fits; in other modes only the cursor moves.
    if (mode_ == CaptionMode::RollUp) {
        moveRollUpWindow(row < rollUpRows_ - 1 ? rollUpRows_ - 1 : row);
    } else {
        row_ = row;
    }
}

void Eia608Decoder::midRow(uint8_t second) {
    if (mode_ == CaptionMode::Text) return;
    const int attribute = second - 0x20;
    underline_ = attribute & 1;
    const int colour = attribute >> 1;
    // Colour 7 only adds italics and keeps the current colour, while any other colour clears
    // italics. Underline comes from bit 0 in both cases.
    if (colour == 7) {
        italic_ = true;
    } else {
        italic_ = false;
        colour_ = CaptionColour(colour);
    }
    // A mid-row code takes one column, shown as a space.
    put(u' ');
}

void Eia608Decoder::put(char16_t character) {
    // A zero from the character maps is dropped without moving the cursor.
    if (!character) return;
    CaptionCell& cell = target().cells[row_][column_];
    cell.character = character;
    cell.colour = colour_;
    cell.italic = italic_;
    cell.underline = underline_;
    // The cursor stops in column 31, so any further characters overwrite that last cell.
    if (column_ < kColumns - 1) ++column_;
    if (mode_ != CaptionMode::PopOn) changed_ = true;
}

void Eia608Decoder::carriageReturn() {
    CaptionScreen& screen = memory_[shown_];
    // Example: base row 14 with 3 rows gives top 12. Rows 12 and 13 take the contents of 13 and
    // 14, then row 11 and the base row are cleared.
    const int top = row_ - rollUpRows_ + 1;
    for (int r = top < 0 ? 0 : top; r < row_; ++r)
        for (int c = 0; c < kColumns; ++c) screen.cells[r][c] = screen.cells[r + 1][c];
    if (top - 1 >= 0) screen.clearRow(top - 1);
    screen.clearRow(row_);
    column_ = 0;
    changed_ = true;
}

void Eia608Decoder::moveRollUpWindow(int newBaseRow) {
    if (newBaseRow == row_) return;
    CaptionScreen& screen = memory_[shown_];
    // The window's rows are copied into a fresh screen, so anything outside the window is dropped.
    // Example: 2 rows moving from base 14 to base 4 copy rows 13-14 to rows 3-4.
    CaptionScreen moved;
    for (int i = 0; i < rollUpRows_; ++i) {
        const int from = row_ - i;
        const int to = newBaseRow - i;
        if (from < 0 || to < 0) break;
        for (int c = 0; c < kColumns; ++c) moved.cells[to][c] = screen.cells[from][c];
    }
    screen = moved;
    row_ = newBaseRow;
    changed_ = true;
}

}  // namespace line21
