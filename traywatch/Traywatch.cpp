// The tray watcher's entry: one instance per session, a hidden form with
// the notification icon, and the class library's message loop.
#include <windows.h>

#include "MainWnd.h"

using traywatch::fmMainWnd;
using vcl::Application;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HANDLE mutex = CreateMutexA(nullptr, TRUE, traywatch::kMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return 0;
    }
    // A tool window stays off the task bar.
    HWND app = Application->Handle();
    SetWindowLongA(app, GWL_EXSTYLE, GetWindowLongA(app, GWL_EXSTYLE) | WS_EX_TOOLWINDOW);
    try {
        Application->Initialize();
        Application->CreateForm(fmMainWnd);
        Application->ShowMainForm = false;
        ShowWindow(app, SW_HIDE);
        Application->Run();
    } catch (...) {
        Application->HandleException(nullptr);
    }
    Application->DestroyForms();
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return 0;
}
