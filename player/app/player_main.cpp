#include "player_main.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>

#include "../framework/nx_frame.h"
#include "../framework/player_components.h"
#include "app_instance_engine.h"

namespace {

StartupErrorReporter reporter = showStartupErrorBox;

// False when the window did not take the command line: it is closing (or
// went while the line was on its way), and the line would be lost there.
bool handOver(HWND window, const char* commandLine) {
    if (commandLine[0]) {
        COPYDATASTRUCT record{0, static_cast<DWORD>(std::strlen(commandLine) + 1), const_cast<char*>(commandLine)};
        if (!SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record))) return false;
    }
    SendMessageA(window, WM_PLAYER_ACTIVATE, 0, 0);
    SetForegroundWindow(window);
    return true;
}

void runFirstInstance(HINSTANCE instance, AppInstanceEngine* appInstance) {
    const ServiceTable& frame = services();
    auto languages = static_cast<MultiLanguageEngine*>(frame.createComponent(COMPONENT_ID_MULTI_LANGUAGE_ENGINE));
    if (!languages) {
        reporter(STARTUP_ERROR_MULTI_LANGUAGE);
        // Gives the running flag back, so that the next start is a first instance again.
        appInstance->shutdown();
        return;
    }
    char languageFile[MAX_PATH];
    int length = std::snprintf(languageFile, sizeof languageFile, "%s\\Languages\\English.ini", frame.getProgramDir());
    // A path that does not fit opens nothing (the store refuses an empty one).
    languages->setLanguageFile(length > 0 && length < static_cast<int>(sizeof languageFile) ? languageFile : "");
    appInstance->startupHook();
    CoInitialize(nullptr);
    auto ui = static_cast<MainUi*>(frame.createComponent(COMPONENT_ID_MAIN_UI));
    if (ui) {
        HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(PROGRAM_ICON_ID));
        appInstance->setMainWindow(ui->createMainWindow(icon));
        ui->run();
        ui->release();
    } else {
        reporter(STARTUP_ERROR_MAIN_UI);
    }
    CoUninitialize();
    appInstance->shutdown();
    languages->release();
}

}  // namespace

void setStartupErrorReporter(StartupErrorReporter newReporter) {
    reporter = newReporter ? newReporter : showStartupErrorBox;
}

void showStartupErrorBox(const char* text) { MessageBoxA(nullptr, text, STARTUP_ERROR_CAPTION, MB_OK | MB_ICONERROR); }

int runPlayer(HINSTANCE instance, const char* commandLine) {
    initFramework();
    const ServiceTable& frame = services();
    auto appInstance = static_cast<AppInstanceEngine*>(frame.createComponent(COMPONENT_ID_APP_INSTANCE_ENGINE));
    if (!appInstance) {
        reporter(STARTUP_ERROR_APP_INSTANCE);
        shutdownFramework();
        return 0;
    }
    // A first instance that is closing takes no hand-over: this start waits
    // until it has ended and tries again, to become the first one itself.
    for (;;) {
        if (appInstance->tryBecomeFirst()) {
            runFirstInstance(instance, appInstance);
            break;
        }
        HWND window = appInstance->waitForMainWindow();
        if (window && handOver(window, commandLine ? commandLine : "")) {
            appInstance->releaseNext();
            break;
        }
        if (!waitForClosingFirstInstance(window)) {
            appInstance->releaseNext();
            break;
        }
    }
    appInstance->release();
    shutdownFramework();
    return 0;
}
