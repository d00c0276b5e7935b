/*
 * Holds the one application object, which is a static, and its hidden owner window. Forms made by
 * CreateForm are kept in creation order, and the first becomes MainForm. Run shows the main form
 * and pumps messages until Terminate or WM_QUIT. ProcessMessages empties the queue without
 * waiting. Forms leave the list through DestroyForms, last first, or through ForgetForm from their
 * own destructor.
 */
#include <algorithm>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

namespace {

TApplication theApplication;

LRESULT CALLBACK AppWndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(wnd, msg, wp, lp); }

// Strips the folder and the last extension: "C:\dir\app.exe" gives "app". The dot is searched only
// after the last slash, so a dotted folder name is never cut.
std::string baseName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

TApplication* Application = &theApplication;

TApplication::TApplication() : TComponent(nullptr) { Title = baseName(ExeName()); }

TApplication::~TApplication() {
    DestroyForms();
    if (wnd_) DestroyWindow(wnd_);
}

HWND TApplication::Handle() {
    if (!wnd_) {
        HINSTANCE inst = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = AppWndProc;
        wc.hInstance = inst;
        wc.hIcon = Icon();
        wc.lpszClassName = "TApplication";
        // Registered only on the first call, because wnd_ stays set afterwards.
        RegisterClassA(&wc);
        // Of no size: it stands for the program and owns its forms.
        wnd_ = CreateWindowExA(0, "TApplication", Title.c_str(),
                               WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                               GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                               nullptr, inst, nullptr);
    }
    return wnd_;
}

std::string TApplication::ExeName() const {
    char path[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, DWORD(sizeof path));
    // n is the count of characters written, so the string stops at the path's end rather than at
    // the buffer's size.
    return std::string(path, n);
}

HICON TApplication::Icon() {
    // The program's "MAINICON" resource is tried first, then the stock application icon. The
    // result is cached in icon_.
    if (!icon_) icon_ = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    if (!icon_) icon_ = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    return icon_;
}

void TApplication::Run() {
    if (MainForm && ShowMainForm) MainForm->Show();
    MSG msg;
    while (!terminated_) {
        BOOL r = GetMessageA(&msg, nullptr, 0, 0);
        // GetMessage returns 0 for WM_QUIT, and that sets Terminated. A negative result is an
        // error: it leaves the loop but not the flag.
        if (r == 0) {
            terminated_ = true;
            break;
        }
        if (r < 0) break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            terminated_ = true;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    // The quit message wakes a Run loop that is blocked in GetMessage, so it can see the flag.
    PostQuitMessage(0);
}

void TApplication::DestroyForms() {
    while (!forms_.empty()) {
        TForm* last = forms_.back();
        // The form is popped before Free, so the ForgetForm call in its destructor finds nothing
        // left to erase. MainForm is already null while its OnDestroy runs.
        forms_.pop_back();
        if (MainForm == last) MainForm = nullptr;
        last->Free();
    }
}

void TApplication::ForgetForm(TForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    if (MainForm == form) MainForm = nullptr;
}

void TApplication::HandleException(TObject*) {
    try {
        // Rethrows the exception being handled, so this works only inside a catch block. Anything
        // that is not a std::exception is shown as "Unknown exception".
        throw;
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception("Unknown exception"));
    }
}

void TApplication::ShowException(const std::exception& e) {
    std::string text = e.what();
    // A full stop is added only when the last character sorts after '.'. For example, "Error"
    // becomes "Error.", while "Done." and "Failed!" stay as they are.
    if (!text.empty() && text.back() > '.') text += '.';
    MessageBoxA(wnd_, text.c_str(), Title.c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace vcl
