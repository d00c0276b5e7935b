// A test user-interface package: its main window can be held back at a gate
// (an event the test names in QUINTARO_TEST_GATE) or not be made at all
// (QUINTARO_TEST_NO_WINDOW), so that later instances meet a first one that
// has not published a window. It traces what its window receives.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "../../framework/component_kinds.h"
#include "../../framework/player_components.h"

namespace {

const ServiceTable* table = nullptr;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COPYDATA: {
            auto record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            table->trace("gated: handed over: %s", static_cast<const char*>(record->lpData));
            // Slow enough that hand-overs running side by side would interleave.
            Sleep(100);
            return TRUE;
        }
        case WM_PLAYER_ACTIVATE: table->trace("gated: activated"); return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class GatedUi final : public OwnedComponent<MainUi, GatedUi> {
public:
    bool init() override { return true; }
    HWND createMainWindow(HICON) override {
        if (const char* gate = std::getenv("QUINTARO_TEST_GATE")) {
            table->trace("gated: at the gate");
            HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, gate);
            if (event) {
                WaitForSingleObject(event, 30000);
                CloseHandle(event);
            }
        }
        if (std::getenv("QUINTARO_TEST_NO_WINDOW")) {
            table->trace("gated: no window");
            return nullptr;
        }
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = procedure;
        windowClass.lpszClassName = "QuintaroGatedMainWnd";
        RegisterClassA(&windowClass);
        window_ = CreateWindowExA(0, "QuintaroGatedMainWnd", "Quintaro", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                  nullptr, nullptr, nullptr);
        table->trace("gated: window created");
        return window_;
    }
    int run() override {
        if (!window_) return 0;
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
        return 0;
    }

private:
    HWND window_ = nullptr;
};

ComponentRecord record = {nullptr, nullptr, nullptr, GatedUi::create, 0x80000000u, COMPONENT_ID_MAIN_UI, 0};

}  // namespace

extern "C" __declspec(dllexport) void WINAPI Nx_ConnectPackage(const ServiceTable* services) {
    table = services;
    table->registerComponent(&record);
}
