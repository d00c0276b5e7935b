// The timer, the picture and the bevel.
#pragma once

#include <windows.h>

#include "vcl/Classes.h"
#include "vcl/Controls.h"

namespace vcl {

// Ticks arrive as WM_TIMER on a hidden window of the timer's own. Enabling
// the timer always starts a fresh interval, also when it already runs; a
// tick that reaches a disabled timer is dropped.
class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    UINT Interval() const { return interval_; }
    void SetInterval(UINT ms);
    HWND Handle() const { return wnd_; }

    TNotifyEvent OnTimer;
    static constexpr UINT_PTR kTimerId = 1;

private:
    void Restart();
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND wnd_ = nullptr;
    bool enabled_ = true;
    UINT interval_ = 1000;
};

// A picture from the program's bitmap resources, drawn at the control's size.
class TImage : public TControl {
public:
    using TControl::TControl;
    ~TImage() override;
    void LoadFromResourceName(HINSTANCE inst, const char* name);
    HBITMAP Picture() const { return bitmap_; }
    void Paint(HDC dc) override;

private:
    HBITMAP bitmap_ = nullptr;
};

enum TBevelShape { bsBottomLine, bsTopLine, bsFrame };

// A lowered line: a shadow line with a highlight line under it.
class TBevel : public TControl {
public:
    using TControl::TControl;
    TBevelShape Shape = bsBottomLine;
    void Paint(HDC dc) override;
};

}  // namespace vcl
