// The player's start-up and shut-down, run by WinMain.
#pragma once

#include <windows.h>

constexpr int PROGRAM_ICON_ID = 460;

#define STARTUP_ERROR_CAPTION "Quintaro"
#define STARTUP_ERROR_APP_INSTANCE "Can not init appinstance engine... exit now..."
#define STARTUP_ERROR_MULTI_LANGUAGE "Can not init MultiLanguage engine... exit now..."
#define STARTUP_ERROR_MAIN_UI "Can not create MUI instance... exit now..."

// Shows one start-up failure; the default is the error box. Tests put a
// recorder here so that no box waits for a click.
using StartupErrorReporter = void (*)(const char* text);
void setStartupErrorReporter(StartupErrorReporter reporter);
void showStartupErrorBox(const char* text);

// Everything WinMain does; returns 0 on every road.
int runPlayer(HINSTANCE instance, const char* commandLine);
