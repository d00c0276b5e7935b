// Controls placed on a form: graphic controls paint on the form's window,
// windowed ones get a child window when the form's window is made.
#pragma once

#include <windows.h>

#include "vcl/Classes.h"

namespace vcl {

class TForm;

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner) : TComponent(AOwner) {}
    ~TControl() override;

    void SetParent(TForm* parent);
    TForm* Parent() const { return parent_; }
    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return RECT{Left, Top, Left + Width, Top + Height}; }

    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Visible = true;

    virtual void Paint(HDC dc) {}
    virtual void CreateHandle(HWND parent) {}
    // WM_COMMAND and WM_DRAWITEM that the parent received for this control's window.
    virtual bool ParentNotify(TMessage& m) { return false; }

private:
    TForm* parent_ = nullptr;
};

}  // namespace vcl
