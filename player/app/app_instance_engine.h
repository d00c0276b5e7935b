// Single instance: the first player process publishes its main window in a
// section shared by every process of the program file; later ones wait for
// it, hand their command line over and end.
#pragma once

#include "../framework/component_kinds.h"
#include "../framework/player_components.h"

#define APP_INSTANCE_EVENT_NAME "DVD Player MainWnd Event Quintaro"
// Held by the first instance from tryBecomeFirst to shutdown, so that a later
// instance notices a first one that ended without publishing a window.
#define APP_INSTANCE_MUTEX_NAME "DVD Player First Instance Quintaro"

class AppInstanceEngineImpl final : public SingletonComponent<AppInstanceEngine, AppInstanceEngineImpl> {
public:
    bool init() override { return true; }
    bool tryBecomeFirst() override;
    void setMainWindow(HWND window) override;
    HWND waitForMainWindow() override;
    void startupHook() override {}
    void shutdown() override;
    void releaseNext() override;
};

// For a later instance that found the first one's window gone, or whose
// command line that window refused (a window that is closing): waits until
// that first instance has shut down, then true, and the caller starts again
// with tryBecomeFirst. False when no window was seen (a first instance
// without a window: nothing to wait for) or the first one did not end in time.
bool waitForClosingFirstInstance(HWND refused);

// The five shared bytes, for the tests.
HWND publishedMainWindow();
bool firstInstanceRunningFlag();
