/*
 * Forms keep their window, their controls and their closing rules. Handle creates the window
 * lazily and creates child windows for the controls already placed. WndProc finds the form through
 * GWLP_USERDATA and passes each message to Dispatch, whose default paints off screen, applies size
 * limits and sends hit tests and mouse input to the Skin. WM_COMMAND and WM_DRAWITEM are offered
 * to the controls.
 */
#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

TForm::TForm(TComponent* AOwner) : TComponent(AOwner) {}

TForm::~TForm() {
    // Drops the form from the application's list and from MainForm, so neither points at a deleted
    // form.
    if (Application) Application->ForgetForm(this);
    // Controls and the skin take themselves off the form as they go.
    DestroyComponents();
    if (wnd_) {
        // Clearing the pointer first makes messages sent during DestroyWindow fall through to
        // DefWindowProcA in WndProc.
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
}

void TForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}

void TForm::Free() {
    // destroyed_ makes OnDestroy fire at most once.
    if (!destroyed_) {
        destroyed_ = true;
        if (OnDestroy) OnDestroy(this);
    }
    // The form must have been made with new, as CreateForm does.
    delete this;
}

HWND TForm::Handle() {
    if (!wnd_) CreateWnd();
    return wnd_;
}

void TForm::CreateWnd() {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    // One window class is registered per ClassName. Later forms of the same class reuse it.
    if (!GetClassInfoA(inst, ClassName(), &wc)) {
        wc = WNDCLASSA{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &TForm::WndProc;
        wc.hInstance = inst;
        wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        wc.hIcon = Application->Icon();
        wc.lpszClassName = ClassName();
        RegisterClassA(&wc);
    }
    // Placed in the middle of the screen, as a dialog is.
    int x = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
    // this is passed as the creation parameter, and WndProc picks it up on WM_NCCREATE.
    wnd_ = CreateWindowExA(0, ClassName(), Caption.c_str(), WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU, x, y, Width,
                           Height, Application->Handle(), nullptr, inst, this);
    // A null handle throws at this point, so the control loop below runs only with a real window.
    if (!wnd_) throw Exception("Error creating window");
    // Controls placed before the window existed get their windows here. Controls placed later get
    // them in InsertControl.
    for (TControl* c : controls_) c->CreateHandle(wnd_);
}

void TForm::Show() {
    HWND w = Handle();
    ShowWindow(w, SW_SHOWNORMAL);
    BringWindowToTop(w);
    UpdateWindow(w);
}

void TForm::Hide() {
    if (wnd_) ShowWindow(wnd_, SW_HIDE);
}

void TForm::Close() {
    // caHide is the action when OnClose is unset or leaves it as it is.
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    // Closing the main form ends the application, unless OnClose refused.
    if (action != caNone && Application && Application->MainForm == this) {
        Application->Terminate();
        return;
    }
    switch (action) {
        case caHide: Hide(); break;
        case caMinimize:
            if (wnd_) ShowWindow(wnd_, SW_MINIMIZE);
            break;
        case caFree: Hide(); break;  // forms here live as long as the application
        case caNone: break;
    }
}

void TForm::Invalidate() {
    // FALSE asks for no erase; WM_ERASEBKGND is swallowed anyway.
    if (wnd_) InvalidateRect(wnd_, nullptr, FALSE);
}

void TForm::InsertControl(TControl* c) {
    controls_.push_back(c);
    if (wnd_) c->CreateHandle(wnd_);
}

void TForm::RemoveControl(TControl* c) {
    controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
}

void TForm::Dispatch(TMessage& m) { DefaultHandler(m); }

void TForm::PaintWindow(HDC dc) {
    RECT client;
    GetClientRect(wnd_, &client);
    // Painted off screen first: labels over the picture would flicker otherwise.
    HDC mem = CreateCompatibleDC(dc);
    // The client origin is 0,0, so right and bottom are the width and height.
    HBITMAP bmp = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(mem, bmp);
    FillSolid(mem, client, Color);
    // Order matters: background, then the skin's frame, then the controls in insertion order, each
    // drawn over the one before.
    if (Skin) Skin->PaintFrame(mem, client);
    for (TControl* c : controls_)
        if (c->Visible) c->Paint(mem);
    BitBlt(dc, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}

void TForm::DefaultHandler(TMessage& m) {
    switch (m.Msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(wnd_, &ps);
            PaintWindow(dc);
            EndPaint(wnd_, &ps);
            m.Result = 0;
            return;
        }
        // PaintWindow fills the whole client, so erasing first would only add flicker.
        case WM_ERASEBKGND: m.Result = 1; return;
        case WM_CLOSE:
            Close();
            m.Result = 0;
            return;
        case WM_GETMINMAXINFO: {
            auto* mm = reinterpret_cast<MINMAXINFO*>(m.LParam);
            // A limit of zero leaves the system's own value in place.
            if (MinWidth) mm->ptMinTrackSize.x = MinWidth;
            if (MinHeight) mm->ptMinTrackSize.y = MinHeight;
            if (MaxWidth) mm->ptMaxTrackSize.x = MaxWidth;
            if (MaxHeight) mm->ptMaxTrackSize.y = MaxHeight;
            m.Result = 0;
            return;
        }
        case WM_NCHITTEST:
            if (Skin) {
                // The short casts keep coordinates negative on monitors to the left of or above
                // the primary one.
                POINT p{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))};
                ScreenToClient(wnd_, &p);
                m.Result = Skin->HitTest(p);
                return;
            }
            break;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
            if (Skin && Skin->Mouse(m.Msg, POINT{short(LOWORD(m.LParam)), short(HIWORD(m.LParam))})) {
                m.Result = 0;
                return;
            }
            break;
        case WM_COMMAND:
        case WM_DRAWITEM: {
            HWND child = m.Msg == WM_COMMAND ? reinterpret_cast<HWND>(m.LParam)
                                             : reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
            // Each control is asked in insertion order. The first whose ParentNotify returns true
            // ends the message; otherwise it reaches DefWindowProcA.
            if (child)
                for (TControl* c : controls_)
                    if (c->ParentNotify(m)) return;
            break;
        }
        default: break;
    }
    m.Result = DefWindowProcA(wnd_, m.Msg, m.WParam, m.LParam);
}

LRESULT CALLBACK TForm::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        form->wnd_ = wnd;
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // Messages sent before WM_NCCREATE, such as WM_GETMINMAXINFO, and those sent after the
    // destructor cleared the pointer get default handling.
    if (!form) return DefWindowProcA(wnd, msg, wp, lp);
    TMessage m{msg, wp, lp, 0};
    // An exception may not cross the system's frames: it ends here, in the
    // application's exception box, and the message is dropped.
    try {
        form->Dispatch(m);
    } catch (...) {
        Application->HandleException(form);
    }
    return m.Result;
}

}  // namespace vcl
