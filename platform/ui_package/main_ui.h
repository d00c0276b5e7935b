// The package's MainUi: creates the main window, runs its message loop and
// keeps the window's texts in the active language.
#pragma once

#include "../../player/framework/component_kinds.h"
#include "../../player/framework/player_components.h"

class MainUiImpl final : public OwnedComponent<MainUi, MainUiImpl>, private LanguageListener {
public:
    ~MainUiImpl();
    bool init() override { return true; }
    HWND createMainWindow(HICON icon) override;
    int run() override;

private:
    void onLanguageChanged() override;
    void leaveLanguages();

    MultiLanguageEngine* languages_ = nullptr;
    HWND window_ = nullptr;
};
