// Popup menus. The menu is built anew at each popup from its items, so the
// check marks shown are those the items hold at that moment; commands come
// back as WM_COMMAND to a hidden window of the menu's own.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace vcl {

class TPopupMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    std::string Caption;  // "-" is a separator
    bool Checked = false;
    bool Default = false;
    bool Enabled = true;
    TNotifyEvent OnClick;

    bool IsLine() const { return Caption == "-"; }
    UINT Command() const { return command_; }
    void Click();

private:
    UINT command_;
};

class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;

    void Add(TMenuItem* item) { items_.push_back(item); }
    const std::vector<TMenuItem*>& Items() const { return items_; }
    // Shows the menu at a screen position and returns when it closes.
    virtual void Popup(int X, int Y);
    HMENU Handle() const { return menu_; }
    HWND Window() const { return wnd_; }
    // Runs the click of the item with this command; false when none has it.
    bool DispatchCommand(UINT command);

    bool OwnerDraw = false;

protected:
    virtual void MeasureItem(TMenuItem* item, UINT& width, UINT& height) {}
    virtual void DrawItem(TMenuItem* item, HDC dc, const RECT& r, UINT state) {}
    // The menu's own window is shown: a chance to paint its frame.
    virtual void MenuWindowShown(HWND menuWindow) {}

private:
    void Rebuild();
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    std::vector<TMenuItem*> items_;
    HMENU menu_ = nullptr;
    HWND wnd_ = nullptr;
};

}  // namespace vcl
