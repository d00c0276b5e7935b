// TsuiPopupMenu: an owner-drawn popup menu: a coloured bar on the left that
// carries the check marks, items of a fixed height, thin separators, the
// selected item filled and framed, the default item in bold.
#pragma once

#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "suipack/SUIForm.h"

namespace suipack {

class TsuiPopupMenu : public vcl::TPopupMenu {
public:
    explicit TsuiPopupMenu(vcl::TComponent* AOwner) : vcl::TPopupMenu(AOwner) { OwnerDraw = true; }

    TsuiUIStyle UIStyle = Protein;
    int ItemHeight = 21;
    int SeparatorHeight = 5;
    int BarWidth = 26;
    vcl::TColor BarColor = 13554646;
    vcl::TColor Color = vcl::clWhite;
    vcl::TColor SeparatorColor = 8684164;
    vcl::TColor SelectedBorderColor = 12857389;
    vcl::TColor SelectedColor = 12857389;
    vcl::TColor SelectedFontColor = vcl::clWhite;
    vcl::TColor FontColor = vcl::clBlack;
    vcl::TColor BorderColor = vcl::clBlack;
    bool Flat = false;
    bool UseSystemFont = true;
    vcl::TFont Font;  // "MS Sans Serif" 8 points when the system font is used

protected:
    void MeasureItem(vcl::TMenuItem* item, UINT& width, UINT& height) override;
    void DrawItem(vcl::TMenuItem* item, HDC dc, const RECT& r, UINT state) override;
    void MenuWindowShown(HWND menuWindow) override;

private:
    vcl::TFont ItemFont(const vcl::TMenuItem* item) const;
};

}  // namespace suipack
