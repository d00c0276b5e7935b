/*
 * Turns TColor values into GDI colours and draws fills, frames and one-pixel lines. Each brush or
 * pen is made for one call and deleted before returning.
 */
#include "vcl/Graphics.h"

namespace vcl {

COLORREF ColorToRGB(TColor c) {
    // For example, clBtnFace, which is 0xFF000000 | COLOR_BTNFACE, reads the current system colour
    // for index COLOR_BTNFACE.
    if ((c & 0xFF000000) == 0xFF000000) return GetSysColor(int(c & 0xFF));
    // Any other high byte is dropped, leaving the plain RGB value.
    return COLORREF(c & 0xFFFFFF);
}

HFONT TFont::Create() const {
    // Height passes straight through, so the default -11 asks for characters 11 pixels high.
    return CreateFontA(Height, 0, 0, 0, Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       Name.c_str());
}

void FillSolid(HDC dc, const RECT& r, TColor c) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(c));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void FrameSolid(HDC dc, const RECT& r, TColor c) {
    HBRUSH b = CreateSolidBrush(ColorToRGB(c));
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, TColor c) {
    HPEN p = CreatePen(PS_SOLID, 1, ColorToRGB(c));
    HGDIOBJ old = SelectObject(dc, p);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(p);
}

}  // namespace vcl
