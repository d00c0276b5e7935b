// Draws the caption screen's characters with GDI, white on black, into a
// grey mask of the caption picture's size (one byte a pixel, rows top down).
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/line21_decoder/core/caption_picture.h"

class GlyphMask {
public:
    explicit GlyphMask(const line21::CaptionGeometry& geometry);
    ~GlyphMask();
    GlyphMask(const GlyphMask&) = delete;
    GlyphMask& operator=(const GlyphMask&) = delete;

    // False when GDI could not give a drawing surface; the mask is then empty.
    bool draw(const line21::CaptionScreen& screen, std::vector<uint8_t>& mask);

private:
    line21::CaptionGeometry geometry_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    uint32_t* pixels_ = nullptr;
    HFONT fonts_[4] = {};  // plain, italic, underlined, both
};
