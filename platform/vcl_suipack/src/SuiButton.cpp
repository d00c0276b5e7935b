/*
 * Owner-drawn push button. CreateHandle makes a BUTTON child with BS_OWNERDRAW. The parent passes
 * its messages to ParentNotify, which takes WM_COMMAND and WM_DRAWITEM only for this button's
 * window. It fires OnClick on a click, and Draw paints a grey gradient, a rounded outline and the
 * centred caption.
 */
#include "suipack/SUIButton.h"

#include "vcl/Forms.h"

namespace suipack {

using namespace vcl;

void TsuiButton::CreateHandle(HWND parent) {
    if (wnd_) return;
    // Every button gets the control id IDOK, so ParentNotify tells buttons apart by window handle,
    // not by id.
    wnd_ = CreateWindowExA(0, "BUTTON", Caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, Left, Top,
                           Width, Height, parent, reinterpret_cast<HMENU>(INT_PTR(IDOK)), GetModuleHandleA(nullptr),
                           nullptr);
    SendMessageA(wnd_, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

bool TsuiButton::ParentNotify(TMessage& m) {
    if (!wnd_) return false;
    // Returning true marks the message handled; false lets the parent treat it otherwise.
    if (m.Msg == WM_COMMAND && reinterpret_cast<HWND>(m.LParam) == wnd_) {
        if (HIWORD(m.WParam) == BN_CLICKED && OnClick) OnClick(this);
        m.Result = 0;
        return true;
    }
    if (m.Msg == WM_DRAWITEM) {
        const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
        if (dis->hwndItem != wnd_) return false;
        Draw(*dis);
        m.Result = TRUE;
        return true;
    }
    return false;
}

void TsuiButton::Draw(const DRAWITEMSTRUCT& dis) const {
    HDC dc = dis.hDC;
    RECT r = dis.rcItem;
    const bool down = dis.itemState & ODS_SELECTED;
    // The rounded face of the XP look: white at the top to a soft grey below.
    FillSolid(dc, r, ColorToRGB(clBtnFace));
    int h = r.bottom - r.top - 2;
    for (int y = 0; y < h; ++y) {
        // With h = 20, the raised face runs from 0xFF at y 0 to 0xFF - 28*19/20 = 0xE5 at y 19.
        // The pressed face runs the other way, from 0xE2 - 0x18 = 0xCA up to 0xE1. Blue is 4
        // lower, clamped at 0.
        int v = down ? 0xE2 - 0x18 * (h - y) / h : 0xFF - 0x1C * y / h;
        Line(dc, r.left + 2, r.top + 1 + y, r.right - 2, r.top + 1 + y, RGB(v, v, v - 4 > 0 ? v - 4 : 0));
    }
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x00, 0x3C, 0x74));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // NULL_BRUSH makes RoundRect draw only the outline over the gradient. The old objects are
    // selected back before the pen is deleted.
    RoundRect(dc, r.left, r.top, r.right, r.bottom, 5, 5);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    TFont font;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    FontScope f(dc, font);
    RECT t = r;
    if (down) OffsetRect(&t, 1, 1);
    DrawTextA(dc, Caption.c_str(), int(Caption.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (dis.itemState & ODS_FOCUS) {
        RECT f2 = r;
        InflateRect(&f2, -3, -3);
        DrawFocusRect(dc, &f2);
    }
}

}  // namespace suipack
