// The player's main window: titled "Quintaro", it takes the command lines
// that later starts hand over and shows them, with its own, until playback
// exists to do something with them.
#pragma once

#include <windows.h>

#include <string>

#define PLAYER_WINDOW_CLASS "QuintaroMainWnd"
#define PLAYER_WINDOW_TITLE "Quintaro"

// The command line this process was started with, without the program name.
std::string ownCommandLine();

HWND createPlayerWindow(HICON icon, const std::string& commandLine);

// Redraws the window's texts when its messages are next handled.
void requestPlayerWindowRefresh(HWND window);

// The text of a WM_COPYDATA record, bounded by its length and cut at its first zero.
std::string copyDataText(const COPYDATASTRUCT* record);
