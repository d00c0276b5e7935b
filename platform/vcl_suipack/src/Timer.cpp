/*
 * Runs a timer on a hidden tool window. The window's user data points back to its TTimer, so the
 * one shared WndProc finds the right object. SetEnabled and SetInterval both go through Restart,
 * which kills and re-arms the system timer. A zero interval or a disabled timer leaves it stopped.
 */
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace vcl {

namespace {
const char kUtilClass[] = "TPUtilWindow";
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // The class is registered only once, so every timer shares it.
    if (!GetClassInfoA(inst, kUtilClass, &wc)) {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = &TTimer::WndProc;
        wc.hInstance = inst;
        wc.lpszClassName = kUtilClass;
        RegisterClassA(&wc);
    }
    wnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
    SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Restart();
}

TTimer::~TTimer() {
    if (wnd_) {
        KillTimer(wnd_, kTimerId);
        // The user data is cleared before the window is destroyed, so messages arriving during
        // destruction find no timer.
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
}

void TTimer::SetEnabled(bool value) {
    enabled_ = value;
    Restart();
}

void TTimer::SetInterval(UINT ms) {
    interval_ = ms;
    Restart();
}

void TTimer::Restart() {
    if (!wnd_) return;
    KillTimer(wnd_, kTimerId);
    // The old timer is killed first, so a new interval replaces it and disabling stops it.
    if (enabled_ && interval_ > 0) SetTimer(wnd_, kTimerId, interval_, nullptr);
}

LRESULT CALLBACK TTimer::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (msg == WM_TIMER && timer) {
        if (wp == kTimerId && timer->enabled_ && timer->OnTimer) {
            // Exceptions from OnTimer go to Application->HandleException instead of unwinding
            // through the Windows callback.
            try {
                timer->OnTimer(timer);
            } catch (...) {
                Application->HandleException(timer);
            }
        }
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace vcl
