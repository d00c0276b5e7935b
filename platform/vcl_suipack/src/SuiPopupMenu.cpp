/*
 * Owner-draws popup menu items. MeasureItem sizes each item with the same font ItemFont gives
 * DrawItem. DrawItem paints a left bar, the body, the selection frame, a check tick and the
 * caption. MenuWindowShown frames the whole menu window in BorderColor.
 */
#include "suipack/SUIPopupMenu.h"

namespace suipack {

using namespace vcl;

TFont TsuiPopupMenu::ItemFont(const TMenuItem* item) const {
    TFont f = Font;
    // UseSystemFont replaces only the name and height; the colour and other settings of Font stay.
    // Default items are drawn bold.
    if (UseSystemFont) {
        f.Name = "MS Sans Serif";
        f.Height = -11;
    }
    f.Bold = item->Default;
    return f;
}

void TsuiPopupMenu::MeasureItem(TMenuItem* item, UINT& width, UINT& height) {
    if (item->IsLine()) {
        width = UINT(BarWidth + 8);
        height = UINT(SeparatorHeight);
        return;
    }
    // The text is measured on a screen DC, which is released only after the font scope has put its
    // font back.
    HDC dc = GetDC(nullptr);
    SIZE s{};
    {
        FontScope f(dc, ItemFont(item));
        GetTextExtentPoint32A(dc, item->Caption.c_str(), int(item->Caption.size()), &s);
    }
    ReleaseDC(nullptr, dc);
    // The 8 matches the caption offset body.left + 8 used in DrawItem. With BarWidth 24 and a
    // 50-pixel caption, the width is 24 + 8 + 50 + 24 = 106.
    width = UINT(BarWidth + 8 + s.cx + 24);
    height = UINT(ItemHeight);
}

void TsuiPopupMenu::DrawItem(TMenuItem* item, HDC dc, const RECT& r, UINT state) {
    RECT bar{r.left, r.top, r.left + BarWidth, r.bottom};
    RECT body{r.left + BarWidth, r.top, r.right, r.bottom};
    FillSolid(dc, bar, BarColor);
    FillSolid(dc, body, Color);
    if (item->IsLine()) {
        int y = (r.top + r.bottom) / 2;
        Line(dc, body.left + 4, y, body.right, y, SeparatorColor);
        return;
    }
    // A disabled item is never drawn as selected, even when Windows reports it so.
    const bool selected = (state & ODS_SELECTED) && item->Enabled;
    if (selected) {
        RECT sel{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        FillSolid(dc, sel, SelectedColor);
        FrameSolid(dc, sel, SelectedBorderColor);
    }
    if (state & ODS_CHECKED) {
        // A tick in a small raised box on the bar.
        RECT box{bar.left + 5, r.top + 3, bar.right - 5, r.bottom - 3};
        if (!Flat && !selected) {
            FillSolid(dc, box, Color);
            FrameSolid(dc, box, SelectedBorderColor);
        }
        TColor tick = selected ? SelectedFontColor : FontColor;
        // The tick is two strokes around the box centre, each drawn three times one pixel lower to
        // make it thick.
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        for (int d = 0; d < 3; ++d) {
            Line(dc, cx - 4, cy - 1 + d, cx - 1, cy + 2 + d, tick);
            Line(dc, cx - 1, cy + 2 + d, cx + 5, cy - 4 + d, tick);
        }
    }
    FontScope f(dc, ItemFont(item));
    SetBkMode(dc, TRANSPARENT);
    // Disabled captions take SeparatorColor.
    SetTextColor(dc, ColorToRGB(!item->Enabled ? SeparatorColor : selected ? SelectedFontColor : FontColor));
    RECT t{body.left + 8, r.top, r.right - 4, r.bottom};
    DrawTextA(dc, item->Caption.c_str(), int(item->Caption.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void TsuiPopupMenu::MenuWindowShown(HWND menuWindow) {
    HDC dc = GetWindowDC(menuWindow);
    RECT w;
    GetWindowRect(menuWindow, &w);
    // A window DC has its origin at the window's top-left corner, so the screen rectangle is moved
    // to 0,0 before framing.
    OffsetRect(&w, -w.left, -w.top);
    FrameSolid(dc, w, BorderColor);
    ReleaseDC(menuWindow, dc);
}

}  // namespace suipack
