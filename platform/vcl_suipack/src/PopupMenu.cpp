/*
 * Builds a native popup menu from TMenuItem objects each time it pops up. Each menu owns a hidden
 * window that receives the menu's WM_COMMAND, WM_MEASUREITEM, WM_DRAWITEM and WM_ENTERIDLE. These
 * go to DispatchCommand and to the virtual hooks that subclasses override for owner drawing.
 * Command ids are handed out once per item.
 */
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace vcl {

namespace {
const char kPopupClass[] = "TPUtilWindow.Menu";
// Ids start at 100 and are shared by all menus, so no two items share an id.
UINT nextCommand = 100;
}  // namespace

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner), command_(nextCommand++) {}

void TMenuItem::Click() {
    if (Enabled && OnClick) OnClick(this);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // The window class is registered by the first menu only.
    if (!GetClassInfoA(inst, kPopupClass, &wc)) {
        wc = WNDCLASSA{};
        wc.lpfnWndProc = &TPopupMenu::WndProc;
        wc.hInstance = inst;
        wc.lpszClassName = kPopupClass;
        RegisterClassA(&wc);
    }
    // The window is of zero size and is never shown; it exists only to receive the menu's
    // messages.
    wnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, kPopupClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, inst, nullptr);
    // The pointer is set after creation, so messages sent during CreateWindowExA go to
    // DefWindowProcA.
    SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TPopupMenu::~TPopupMenu() {
    if (menu_) DestroyMenu(menu_);
    if (wnd_) {
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
}

void TPopupMenu::Rebuild() {
    if (menu_) DestroyMenu(menu_);
    menu_ = CreatePopupMenu();
    UINT pos = 0;
    for (TMenuItem* item : items_) {
        MENUITEMINFOA mi{};
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING;
        // Owner-drawn items and separators carry no string. dwItemData carries the item pointer
        // back to MeasureItem and DrawItem.
        mi.fType = (item->IsLine() ? MFT_SEPARATOR : MFT_STRING) | (OwnerDraw ? MFT_OWNERDRAW : 0);
        mi.fState =
            (item->Checked ? MFS_CHECKED : 0) | (item->Default ? MFS_DEFAULT : 0) | (item->Enabled ? 0 : MFS_DISABLED);
        mi.wID = item->Command();
        mi.dwItemData = reinterpret_cast<ULONG_PTR>(item);
        if (!OwnerDraw && !item->IsLine())
            mi.dwTypeData = const_cast<char*>(item->Caption.c_str());
        else
            mi.fMask &= ~UINT(MIIM_STRING);
        // Inserted by position, so the menu keeps the order of items_.
        InsertMenuItemA(menu_, pos++, TRUE, &mi);
    }
}

void TPopupMenu::Popup(int X, int Y) {
    Rebuild();
    TrackPopupMenu(menu_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, X, Y, 0, wnd_, nullptr);
}

bool TPopupMenu::DispatchCommand(UINT command) {
    for (TMenuItem* item : items_)
        if (item->Command() == command) {
            item->Click();
            return true;
        }
    return false;
}

LRESULT CALLBACK TPopupMenu::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* menu = reinterpret_cast<TPopupMenu*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!menu) return DefWindowProcA(wnd, msg, wp, lp);
    try {
        switch (msg) {
            case WM_COMMAND:
                // A high word of 0 marks a menu command. Ids that no item has fall through to
                // DefWindowProcA.
                if (HIWORD(wp) == 0 && menu->DispatchCommand(LOWORD(wp))) return 0;
                break;
            case WM_MEASUREITEM: {
                auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
                // Only menu items are measured here; other owner-drawn kinds get default handling.
                if (mis->CtlType != ODT_MENU) break;
                menu->MeasureItem(reinterpret_cast<TMenuItem*>(mis->itemData), mis->itemWidth, mis->itemHeight);
                return TRUE;
            }
            case WM_DRAWITEM: {
                auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
                if (dis->CtlType != ODT_MENU) break;
                menu->DrawItem(reinterpret_cast<TMenuItem*>(dis->itemData), dis->hDC, dis->rcItem, dis->itemState);
                return TRUE;
            }
            case WM_ENTERIDLE:
                // With MSGF_MENU, lp is the menu's own window. The hook runs on each idle message
                // while the menu is open, not just once.
                if (wp == MSGF_MENU && lp) menu->MenuWindowShown(reinterpret_cast<HWND>(lp));
                return 0;
            default: break;
        }
    } catch (...) {
        // As in the form's WndProc, the exception ends in the application's message box, and the
        // message counts as handled.
        Application->HandleException(menu);
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace vcl
