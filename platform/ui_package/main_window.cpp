#include "main_window.h"

#include <vector>

#include "../../player/framework/player_components.h"
#include "ui_package.h"
#include "ui_strings.h"

namespace {

constexpr UINT WM_REFRESH_TEXTS = WM_APP + 1;
constexpr int TEXT_CONTROL_ID = 100;
// More than any path; a longer record is cut.
constexpr size_t MAX_HANDED_OVER_TEXT = 32768;

struct WindowState {
    std::string ownCommandLine;
    std::vector<std::string> handedOver;
    HWND text = nullptr;
};

// Line feeds of translations become the edit control's line breaks.
void appendLine(std::string& out, const char* text) {
    for (; *text; ++text) {
        if (*text == '\n')
            out += "\r\n";
        else
            out += *text;
    }
    out += "\r\n";
}

void refreshTexts(HWND window, WindowState& state) {
    std::string shown;
    appendLine(shown, uiStrStartedWith.getText());
    appendLine(shown, ("    " + (state.ownCommandLine.empty() ? std::string(uiStrNoCommandLine.getText())
                                                              : state.ownCommandLine))
                          .c_str());
    if (!state.handedOver.empty()) {
        appendLine(shown, uiStrHandedOver.getText());
        for (const std::string& line : state.handedOver) appendLine(shown, ("    " + line).c_str());
    }
    shown += "\r\n";
    appendLine(shown, uiStrNothingPlayed.getText());
    SetWindowTextA(state.text, shown.c_str());
}

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto state = reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
        case WM_CREATE: {
            auto create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            state = static_cast<WindowState*>(create->lpCreateParams);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            state->text = CreateWindowExA(
                0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0,
                0, 0, window, reinterpret_cast<HMENU>(TEXT_CONTROL_ID), create->hInstance, nullptr);
            SendMessageA(state->text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
            refreshTexts(window, *state);
            return 0;
        }
        case WM_SIZE:
            if (state && state->text) MoveWindow(state->text, 8, 8, LOWORD(lParam) - 16, HIWORD(lParam) - 16, TRUE);
            return 0;
        case WM_COPYDATA: {
            auto record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // Only command lines: data value 0 and a text.
            if (!state || !record || record->dwData != 0 || !record->lpData) return FALSE;
            std::string text = copyDataText(record);
            playerServices().trace("QuintaroUi: handed over: %s", text.c_str());
            state->handedOver.push_back(text);
            refreshTexts(window, *state);
            return TRUE;
        }
        case WM_PLAYER_ACTIVATE:
            playerServices().trace("QuintaroUi: activated");
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            return 0;
        case WM_REFRESH_TEXTS:
            if (state) refreshTexts(window, *state);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        case WM_NCDESTROY:
            delete state;
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HINSTANCE packageModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&windowProcedure), &module);
    return module;
}

}  // namespace

std::string copyDataText(const COPYDATASTRUCT* record) {
    if (!record || record->dwData != 0 || !record->lpData) return {};
    size_t size = record->cbData < MAX_HANDED_OVER_TEXT ? record->cbData : MAX_HANDED_OVER_TEXT;
    auto bytes = static_cast<const char*>(record->lpData);
    size_t length = 0;
    while (length < size && bytes[length]) ++length;
    return std::string(bytes, length);
}

std::string ownCommandLine() {
    const char* line = GetCommandLineA();
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

HWND createPlayerWindow(HICON icon, const std::string& commandLine) {
    HINSTANCE module = packageModule();
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = module;
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = PLAYER_WINDOW_CLASS;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    auto state = new WindowState{commandLine, {}, nullptr};
    playerServices().trace("QuintaroUi: started with: %s", commandLine.c_str());
    HWND window = CreateWindowExA(0, PLAYER_WINDOW_CLASS, PLAYER_WINDOW_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 520, 320, nullptr, nullptr, module, state);
    if (!window) {
        delete state;
        return nullptr;
    }
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    return window;
}

void requestPlayerWindowRefresh(HWND window) {
    if (window) PostMessageA(window, WM_REFRESH_TEXTS, 0, 0);
}
