/*
 * Renders caption characters through a GDI memory DC into a 32-bit top-down DIB section, then
 * reduces that to a mask of one byte a pixel. The constructor builds the surface and four bold
 * fixed-pitch fonts, one for each mix of italic and underline, and sets white text on a
 * transparent background. draw clears the surface, writes each visible cell's character at its
 * grid position, then keeps the brightest channel of every pixel. The destructor puts back the
 * DC's original bitmap before deleting the objects it created.
 */
#include "platform/line21_decoder/glyph_mask.h"

#include <algorithm>

GlyphMask::GlyphMask(const line21::CaptionGeometry& geometry) : geometry_(geometry) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = geometry.width;
    info.bmiHeader.biHeight = -geometry.height;  // top down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = dc_ ? CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bitmap_) return;
    pixels_ = static_cast<uint32_t*>(bits);
    oldBitmap_ = SelectObject(dc_, bitmap_);
    // Index bit 0 selects italic and bit 1 underline, matching the lookup in draw. The negative
    // height asks for character height, and both size values are 4 pixels smaller than the cell.
    // Example: the default 16 x 26 cell gives fonts 22 high and 12 wide.
    for (int i = 0; i < 4; ++i)
        fonts_[i] =
            CreateFontW(-(geometry.cellHeight - 4), geometry.cellWidth - 4, 0, 0, FW_BOLD, (i & 1) ? TRUE : FALSE,
                        (i & 2) ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        ANTIALIASED_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(255, 255, 255));
    SetTextAlign(dc_, TA_TOP | TA_LEFT);
}

GlyphMask::~GlyphMask() {
    if (dc_ && oldBitmap_) SelectObject(dc_, oldBitmap_);
    for (HFONT f : fonts_)
        if (f) DeleteObject(f);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

bool GlyphMask::draw(const line21::CaptionScreen& screen, std::vector<uint8_t>& mask) {
    const size_t pixels = size_t(geometry_.width) * size_t(geometry_.height);
    mask.assign(pixels, 0);
    if (!pixels_) return false;
    // GdiFlush finishes any pending GDI drawing before the DIB's memory is touched directly; the
    // second flush does the same before the pixels are read.
    GdiFlush();
    std::fill(pixels_, pixels_ + pixels, 0u);
    HGDIOBJ old = nullptr;
    for (int r = 0; r < line21::kRows; ++r) {
        for (int c = 0; c < line21::kColumns; ++c) {
            const line21::CaptionCell& cell = screen.cells[r][c];
            // Empty and space cells draw nothing, so their mask pixels stay 0.
            if (!cell.character || cell.character == u' ') continue;
            HFONT font = fonts_[(cell.italic ? 1 : 0) | (cell.underline ? 2 : 0)];
            // Only the first SelectObject return, the DC's original font, is kept so it can be
            // restored after the loop. A null font leaves the currently selected one in use.
            if (font) {
                HGDIOBJ was = SelectObject(dc_, font);
                if (!old) old = was;
            }
            const WCHAR text = static_cast<WCHAR>(cell.character);
            // Each glyph's origin is the cell's corner inset by 2 pixels on both axes.
            TextOutW(dc_, geometry_.left() + c * geometry_.cellWidth + 2,
                     geometry_.top() + r * geometry_.cellHeight + 2, &text, 1);
        }
    }
    if (old) SelectObject(dc_, old);
    GdiFlush();
    for (size_t i = 0; i < pixels; ++i) {
        const uint32_t p = pixels_[i];
        // The brightest of red, green and blue becomes the mask byte, so antialiased edges keep
        // their grey level.
        mask[i] = static_cast<uint8_t>(std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF}));
    }
    return true;
}
