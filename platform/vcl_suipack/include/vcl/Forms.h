// The application object and forms. A form is a window of its own class
// (named after the form's class) owned by the application's hidden window;
// its messages go through the virtual Dispatch, the form's message map.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"

namespace vcl {

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// Draws a form's frame and title and answers where the mouse is on them.
class TFormSkin {
public:
    virtual ~TFormSkin() = default;
    virtual void PaintFrame(HDC dc, const RECT& client) = 0;
    virtual LRESULT HitTest(POINT client) = 0;
    // Mouse messages in the client area; true when the skin used them.
    virtual bool Mouse(UINT msg, POINT client) = 0;
};

class TForm : public TComponent {
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    virtual const char* ClassName() const { return "TForm"; }
    HWND Handle();
    bool HandleAllocated() const { return wnd_ != nullptr; }

    bool Visible() const { return wnd_ && IsWindowVisible(wnd_); }
    void Show();
    void Hide();
    // OnClose decides; for the application's main form any action but
    // caNone ends the application.
    void Close();
    // Fires OnDestroy while the form is whole, then deletes it.
    void Free();
    void DoCreate();
    void Invalidate();

    std::string Caption;
    int Width = 320, Height = 240;
    int MinWidth = 0, MinHeight = 0, MaxWidth = 0, MaxHeight = 0;
    TColor Color = clBtnFace;
    TFont Font;
    TFormSkin* Skin = nullptr;

    TNotifyEvent OnCreate, OnDestroy;
    TCloseEvent OnClose;

    virtual void Dispatch(TMessage& m);
    void DefaultHandler(TMessage& m);

    // Called by TControl::SetParent.
    void InsertControl(TControl* c);
    void RemoveControl(TControl* c);

private:
    void CreateWnd();
    void PaintWindow(HDC dc);
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND wnd_ = nullptr;
    bool destroyed_ = false;
    std::vector<TControl*> controls_;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;

    // The hidden window that owns the forms and stands for the program.
    HWND Handle();
    void Initialize() {}
    template <class T>
    void CreateForm(T*& ref) {
        ref = new T(this);
        forms_.push_back(ref);
        if (!MainForm) MainForm = ref;
        ref->DoCreate();
    }
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();
    // OnDestroy and deletion of every form created here, the last one first.
    void DestroyForms();
    void ForgetForm(TForm* form);

    // Call inside a catch block: shows the exception being handled.
    void HandleException(TObject* Sender);
    void ShowException(const std::exception& e);

    std::string ExeName() const;
    HICON Icon();

    TForm* MainForm = nullptr;
    bool ShowMainForm = true;
    std::string Title;

private:
    HWND wnd_ = nullptr;
    HICON icon_ = nullptr;
    bool terminated_ = false;
    std::vector<TForm*> forms_;
};

extern TApplication* Application;

}  // namespace vcl
