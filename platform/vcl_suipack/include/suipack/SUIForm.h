// TsuiForm: skins the form it is placed on with a drawn frame, a title bar
// with the caption and one close button. The close button closes the form
// (its OnClose decides what that means); the title bar drags it.
#pragma once

#include <string>

#include "vcl/Forms.h"

namespace suipack {

enum TsuiUIStyle { Protein, WinXP };

class TsuiForm : public vcl::TComponent, public vcl::TFormSkin {
public:
    explicit TsuiForm(vcl::TForm* AOwner);
    ~TsuiForm() override;

    TsuiUIStyle UIStyle = Protein;
    std::string Caption;
    vcl::TColor BorderColor = vcl::clBlack;
    int BorderWidth = 1;
    vcl::TColor Color = 16514043;
    vcl::TColor MenuBarColor = 16514043;
    int MenuBarHeight = 22;
    vcl::TFont TitleFont;
    bool ShowAppIcon = false;
    int TitleHeight = 24;

    RECT CloseButtonRect() const;

    void PaintFrame(HDC dc, const RECT& client) override;
    LRESULT HitTest(POINT client) override;
    bool Mouse(UINT msg, POINT client) override;

private:
    vcl::TForm* form_;
    bool pressed_ = false;
};

}  // namespace suipack
