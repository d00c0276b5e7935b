#include "video/filter/subpicture/spu_unit.h"

namespace vfilter {

namespace {

constexpr uint8_t kNoMerge = 254;  // never a run's colour

// The run-length decoder over both fields: codes of 1 to 4 nibbles, each a
// run of (code >> 2) pixels of value (code & 3); a line starts on a byte.
class BitmapDecoder {
public:
    BitmapDecoder(const SpuControl& area, const SpuPictureLayout& layout, SpuRunList& runs)
        : x1_(area.areaX1), x2_(area.areaX2), pitch_(layout.rowPitchInPixels), runs_(runs), column_(area.areaX1) {
        runs_.count = 0;
        runs_.lengths[0] = static_cast<int32_t>(pitch_ * uint32_t(area.areaY1));
        runs_.colours[0] = kSpuTransparent;
        runs_.rowPitchInPixels = pitch_;
    }

    bool full() const { return full_; }

    // One line of a field; returns where the field's next line starts, or
    // null once the field has no data left (its later lines are transparent).
    const uint8_t* line(const uint8_t* p, const uint8_t* end) {
        if (!p || p >= end) {
            append(static_cast<int32_t>(pitch_), kSpuTransparent);
            return nullptr;
        }
        for (; p < end; ++p) {
            if (nibble(*p >> 4) || nibble(*p & 15)) return p + 1;
        }
        // The data ended inside the line; the code gathered so far and the
        // column stay for whichever line comes next.
        return nullptr;
    }

    void append(int32_t length, uint8_t colour) {
        if (length == 0 || full_) return;
        if (colour == last_) {
            runs_.lengths[runs_.count] = static_cast<int32_t>(uint32_t(runs_.lengths[runs_.count]) + uint32_t(length));
            return;
        }
        if (runs_.count + 1 >= kSpuRunCapacity) {
            full_ = true;
            return;
        }
        ++runs_.count;
        runs_.lengths[runs_.count] = length;
        runs_.colours[runs_.count] = colour;
        last_ = colour;
    }

private:
    // Returns whether the nibble ended the line.
    bool nibble(uint32_t n) {
        code_ = code_ << 4 | n;
        ++nibbles_;
        switch (nibbles_) {
            case 1: return code_ >= 0x4 && finish(code_ >> 2, code_ & 3);
            case 2: return code_ >= 0x10 && finish(code_ >> 2, code_ & 3);
            case 3: return code_ >= 0x40 && finish(code_ >> 2, code_ & 3);
            default:
                if (code_ >= 0x100) return finish(code_ >> 2, code_ & 3);
                if (code_ < 4) return finish(-1, code_);  // fill to the end of the line
                code_ = nibbles_ = 0;                     // 0x0004..0x00FF: not a code
                return false;
        }
    }

    // A complete code; length -1 fills to the end of the line.
    bool finish(int32_t length, uint32_t value) {
        code_ = nibbles_ = 0;
        if (column_ == x1_) append(x1_, kSpuTransparent);
        // Pixels left in the line: columns column_ .. x2_, both included.
        const int64_t left = int64_t(x2_) + 1 - column_;
        if (length >= 0 && length < left) {
            column_ += length;
            append(length, static_cast<uint8_t>(value));
            return false;
        }
        // The run reaches the area's last column: it is drawn up to that
        // column, and the rest of the row is transparent.
        const int32_t drawn = left > 0 ? static_cast<int32_t>(left) : 0;
        append(drawn, static_cast<uint8_t>(value));
        append(static_cast<int32_t>(pitch_ - uint32_t(column_ + drawn)), kSpuTransparent);
        // A coloured run never joins the next line's first run: with no
        // filler and no margin between them it would cross the row's end,
        // and rows are not next to each other in a flipped frame.
        if (last_ != kSpuTransparent) last_ = kNoMerge;
        column_ = x1_;
        return true;
    }

    int32_t x1_, x2_;
    uint32_t pitch_;
    SpuRunList& runs_;
    int32_t column_;
    uint32_t code_ = 0;
    uint32_t nibbles_ = 0;
    uint8_t last_ = kSpuTransparent;
    bool full_ = false;
};

}  // namespace

void decodeSpuBitmap(const uint8_t* unit, uint32_t top, uint32_t bottom, uint32_t end, const SpuControl& area,
                     const SpuPictureLayout& layout, SpuRunList& runs) {
    BitmapDecoder d(area, layout, runs);
    const uint8_t* topLine = unit + top;
    const uint8_t* bottomLine = unit + bottom;
    const uint8_t* topEnd = unit + bottom;
    const uint8_t* bottomEnd = unit + end;
    for (int32_t y = area.areaY1; y <= area.areaY2 && !d.full(); y += 2) {
        topLine = d.line(topLine, topEnd);
        bottomLine = d.line(bottomLine, bottomEnd);
    }
    const uint32_t pitch = layout.rowPitchInPixels;
    const uint32_t height = layout.pictureHeight > 0 ? uint32_t(layout.pictureHeight) : 0;
    d.append(static_cast<int32_t>(pitch * (height - uint32_t(area.areaY2) - 1)), kSpuTransparent);
    runs.endPosition = pitch * height - 1;
}

}  // namespace vfilter
