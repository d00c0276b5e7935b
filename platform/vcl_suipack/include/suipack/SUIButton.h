// TsuiButton: a push button drawn in the skin's style; OnClick on a click
// or on the keyboard's press, as a button gets it.
#pragma once

#include <string>

#include "suipack/SUIForm.h"
#include "vcl/Controls.h"

namespace suipack {

class TsuiButton : public vcl::TControl {
public:
    explicit TsuiButton(vcl::TComponent* AOwner) : vcl::TControl(AOwner) {}
    std::string Caption;
    TsuiUIStyle UIStyle = WinXP;
    vcl::TNotifyEvent OnClick;
    HWND Handle() const { return wnd_; }

    void CreateHandle(HWND parent) override;
    bool ParentNotify(vcl::TMessage& m) override;

private:
    void Draw(const DRAWITEMSTRUCT& dis) const;
    HWND wnd_ = nullptr;
};

}  // namespace suipack
