/*
 * Skins a TForm by setting itself as the form's Skin. PaintFrame draws a title-bar gradient, the
 * caption, a close button and a border around the client area. HitTest turns the title band into a
 * caption for dragging but keeps the close button as client area. Mouse then tracks a press on
 * that button through pressed_ and mouse capture, and closes the form on a release inside it.
 */
#include "suipack/SUIForm.h"

namespace suipack {

using namespace vcl;

TsuiForm::TsuiForm(TForm* AOwner) : TComponent(AOwner), form_(AOwner) {
    form_->Skin = this;
    TitleFont.Color = clWhite;
    TitleFont.Bold = true;
}

TsuiForm::~TsuiForm() {
    // The skin is cleared only while it is still this one, so a skin set later stays hooked.
    if (form_->Skin == this) form_->Skin = nullptr;
}

RECT TsuiForm::CloseButtonRect() const {
    // With Width 400, BorderWidth 4 and TitleHeight 24, the button is {374, 8, 392, 24}: 18 by 16
    // pixels, centred in the title band.
    int right = form_->Width - BorderWidth - 4;
    int top = BorderWidth + (TitleHeight - 16) / 2;
    return RECT{right - 18, top, right, top + 16};
}

void TsuiForm::PaintFrame(HDC dc, const RECT& client) {
    FillSolid(dc, client, Color);
    // The title bar: a vertical blend from a deep to a light steel blue.
    const int b = BorderWidth;
    const int top[3] = {0x2C, 0x4E, 0x86}, bottom[3] = {0x7E, 0xA4, 0xD6};
    for (int y = b; y < b + TitleHeight; ++y) {
        // Dividing by TitleHeight - 1 makes the last row reach the bottom colour exactly: with
        // TitleHeight 24, t runs 0 to 23, and 23/23 gives bottom.
        int t = y - b, n = TitleHeight - 1;
        COLORREF c = RGB(top[0] + (bottom[0] - top[0]) * t / n, top[1] + (bottom[1] - top[1]) * t / n,
                         top[2] + (bottom[2] - top[2]) * t / n);
        Line(dc, b, y, client.right - b, y, c);
    }
    {
        FontScope f(dc, TitleFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ColorToRGB(TitleFont.Color));
        // The text starts 24 pixels in when the application icon is shown, 6 otherwise, and stops
        // 30 pixels short of the right edge to clear the close button.
        RECT t{b + (ShowAppIcon ? 24 : 6), b, client.right - 30, b + TitleHeight};
        DrawTextA(dc, Caption.c_str(), int(Caption.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    RECT cb = CloseButtonRect();
    FillSolid(dc, cb, pressed_ ? RGB(0x1C, 0x34, 0x60) : RGB(0xC8, 0x50, 0x40));
    FrameSolid(dc, cb, clWhite);
    // Two passes one pixel apart make each stroke of the cross two pixels wide.
    for (int d = 0; d < 2; ++d) {
        Line(dc, cb.left + 5 + d, cb.top + 4, cb.right - 5 + d, cb.bottom - 4, clWhite);
        Line(dc, cb.right - 6 + d, cb.top + 4, cb.left + 4 + d, cb.bottom - 4, clWhite);
    }
    // A separating line under the title, then the border around everything.
    Line(dc, b, b + TitleHeight, client.right - b, b + TitleHeight, 0x808080);
    for (int i = 0; i < BorderWidth; ++i)
        FrameSolid(dc, RECT{client.left + i, client.top + i, client.right - i, client.bottom - i}, BorderColor);
}

LRESULT TsuiForm::HitTest(POINT p) {
    RECT cb = CloseButtonRect();
    // Checked before the title band, which contains the button. HTCLIENT sends clicks on it to
    // Mouse instead of starting a window drag.
    if (PtInRect(&cb, p)) return HTCLIENT;
    if (p.y >= BorderWidth && p.y < BorderWidth + TitleHeight) return HTCAPTION;
    return HTCLIENT;
}

bool TsuiForm::Mouse(UINT msg, POINT p) {
    RECT cb = CloseButtonRect();
    HWND w = form_->Handle();
    switch (msg) {
        case WM_LBUTTONDOWN:
            if (!PtInRect(&cb, p)) return false;
            pressed_ = true;
            // Capture makes the button-up arrive even when it happens outside the window. The form
            // closes only if the release is inside the button.
            SetCapture(w);
            form_->Invalidate();
            return true;
        case WM_LBUTTONUP: {
            if (!pressed_) return false;
            pressed_ = false;
            if (GetCapture() == w) ReleaseCapture();
            form_->Invalidate();
            if (PtInRect(&cb, p)) form_->Close();
            return true;
        }
        default: return false;
    }
}

}  // namespace suipack
