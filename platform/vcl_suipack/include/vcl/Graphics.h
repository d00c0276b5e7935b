// Colours and fonts. A TColor is a COLORREF, or a system colour index with
// the high byte 0xFF, as the class library keeps them.
#pragma once

#include <windows.h>

#include <string>

namespace vcl {

using TColor = DWORD;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0xFF000000 | COLOR_BTNFACE;

COLORREF ColorToRGB(TColor c);

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: the character height in pixels
    bool Bold = false;
    TColor Color = clBlack;

    HFONT Create() const;  // the caller deletes it
};

// Selects a font into a DC for one scope and deletes it afterwards.
class FontScope {
public:
    FontScope(HDC dc, const TFont& font) : dc_(dc), font_(font.Create()), old_(SelectObject(dc, font_)) {}
    ~FontScope() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

void FillSolid(HDC dc, const RECT& r, TColor c);
void FrameSolid(HDC dc, const RECT& r, TColor c);
void Line(HDC dc, int x0, int y0, int x1, int y1, TColor c);

}  // namespace vcl
