#include "main_ui.h"

#include "main_window.h"
#include "ui_package.h"

HWND MainUiImpl::createMainWindow(HICON icon) {
    window_ = createPlayerWindow(icon, ownCommandLine());
    languages_ =
        static_cast<MultiLanguageEngine*>(playerServices().createComponent(COMPONENT_ID_MULTI_LANGUAGE_ENGINE));
    if (languages_) {
        languages_->addListener(this);
        // Completes the language file with every text it lacks.
        languages_->applyLanguage();
    }
    return window_;
}

// Listeners are told before the strings take their new texts: the window
// is redrawn once the message loop gets to it.
void MainUiImpl::onLanguageChanged() { requestPlayerWindowRefresh(window_); }

int MainUiImpl::run() {
    // Without a window nothing could ever end the loop.
    MSG message{};
    while (window_ && GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (handlePlayerKey(window_, message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    leaveLanguages();
    return static_cast<int>(message.wParam);
}

MainUiImpl::~MainUiImpl() { leaveLanguages(); }

void MainUiImpl::leaveLanguages() {
    if (!languages_) return;
    languages_->removeListener(this);
    languages_->release();
    languages_ = nullptr;
}
