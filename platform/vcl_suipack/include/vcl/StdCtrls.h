// Text labels, painted on the form.
#pragma once

#include <string>

#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace vcl {

class TLabel : public TControl {
public:
    using TControl::TControl;
    std::string Caption;
    TFont Font;
    bool Transparent = true;
    TColor Color = clBtnFace;
    void Paint(HDC dc) override;
};

}  // namespace vcl
