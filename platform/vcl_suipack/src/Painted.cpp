// The controls that paint on their form: picture, bevel, label.
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace vcl {

TImage::~TImage() {
    if (bitmap_) DeleteObject(bitmap_);
}

void TImage::LoadFromResourceName(HINSTANCE inst, const char* name) {
    // The old bitmap is deleted before it is replaced. A failed load leaves bitmap_ null, and
    // Paint then draws nothing.
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = static_cast<HBITMAP>(LoadImageA(inst, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

void TImage::Paint(HDC dc) {
    if (!bitmap_) return;
    BITMAP bm{};
    GetObjectA(bitmap_, sizeof bm, &bm);
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, bitmap_);
    // COLORONCOLOR drops or repeats pixels rather than blending them when the picture is stretched
    // to the control's size.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, Left, Top, Width, Height, src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(src, old);
    DeleteDC(src);
}

void TBevel::Paint(HDC dc) {
    const TColor shadow = 0x808080, light = clWhite;
    // r and b are the last pixels inside the control: Left 10 and Width 100 give r 109. LineTo
    // leaves out its end point, so r + 1 is needed to reach 109.
    int r = Left + Width - 1, b = Top + Height - 1;
    switch (Shape) {
        case bsBottomLine:
            Line(dc, Left, b - 1, r + 1, b - 1, shadow);
            Line(dc, Left, b, r + 1, b, light);
            break;
        case bsTopLine:
            Line(dc, Left, Top, r + 1, Top, shadow);
            Line(dc, Left, Top + 1, r + 1, Top + 1, light);
            break;
        case bsFrame:
            // FrameRect leaves out the right and bottom edges. The shadow frame therefore ends one
            // pixel short, and the highlight frame, shifted by one, fills that last row and
            // column.
            FrameSolid(dc, RECT{Left, Top, r, b}, shadow);
            FrameSolid(dc, RECT{Left + 1, Top + 1, r + 1, b + 1}, light);
            break;
    }
}

void TLabel::Paint(HDC dc) {
    FontScope font(dc, Font);
    RECT r = BoundsRect();
    // When transparent, the form's off-screen picture shows behind the text.
    if (Transparent) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColorToRGB(Color));
    }
    SetTextColor(dc, ColorToRGB(Font.Color));
    // DT_NOCLIP lets a caption longer than the bounds run past them.
    DrawTextA(dc, Caption.c_str(), int(Caption.size()), &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}

}  // namespace vcl
