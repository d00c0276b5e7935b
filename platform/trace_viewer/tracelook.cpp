// A stand-in for the debug viewer: a window of the class and title that the
// player's trace looks for, listing every text it receives by WM_COPYDATA.
// Started with a file name, it also appends each record to that file as
// "<length in bytes>\t<text>" (for the tests and for watching from a shell).
#include <windows.h>

#include <cstdio>
#include <string>

#include "../../player/framework/nx_frame.h"

namespace {

// Caps how many bytes of a record are read, however large cbData claims to be.
constexpr size_t MAX_RECORD = 65536;
// Opened by WinMain and written by the window procedure. Null when no file name was given or the
// open failed.
FILE* logFile = nullptr;
// The list box child, created on WM_CREATE. Messages sent to it before then go to a null window.
HWND list = nullptr;

// A null record or null data gives an empty text.
std::string recordText(const COPYDATASTRUCT* record) {
    if (!record || !record->lpData) return {};
    size_t size = record->cbData < MAX_RECORD ? record->cbData : MAX_RECORD;
    auto bytes = static_cast<const char*>(record->lpData);
    size_t length = 0;
    while (length < size && bytes[length]) ++length;
    return std::string(bytes, length);
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            // Created with zero size; the first WM_SIZE stretches it over the client area.
            list = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0,
                                   0, window, nullptr, reinterpret_cast<CREATESTRUCTA*>(lParam)->hInstance, nullptr);
            return 0;
        case WM_SIZE: MoveWindow(list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE); return 0;
        case WM_COPYDATA: {
            auto record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::string text = recordText(record);
            int at = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
            // Scrolls so the newly added line is at the top of the visible list.
            SendMessageA(list, LB_SETTOPINDEX, at, 0);
            if (logFile) {
                // Logs cbData, the byte count the sender gave, not the text's length. "abc" sent
                // with its NUL logs 4.
                std::fprintf(logFile, "%lu\t%s\n", record ? static_cast<unsigned long>(record->cbData) : 0ul,
                             text.c_str());
                // Flushed per record so a shell or a test sees each line while the viewer still
                // runs.
                std::fflush(logFile);
            }
            // Returning TRUE tells the sender the record was handled.
            return TRUE;
        }
        // Posts the quit message that ends the message loop in WinMain.
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
    std::string logPath = commandLine ? commandLine : "";
    // One pair of surrounding quotes is dropped, so a quoted path with spaces opens as a file
    // name.
    if (logPath.size() >= 2 && logPath.front() == '"' && logPath.back() == '"')
        logPath = logPath.substr(1, logPath.size() - 2);
    if (!logPath.empty()) logFile = std::fopen(logPath.c_str(), "a");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = TRACE_VIEWER_CLASS;
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, TRACE_VIEWER_CLASS, TRACE_VIEWER_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 640, 400, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, show);
    MSG message;
    // GetMessageA returns 0 on the quit message and -1 on error; both end the loop.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    if (logFile) std::fclose(logFile);
    return 0;
}
