// The player's main window: titled "Quintaro" (with the open file's name
// after it), the video area with the player's messages over it while no
// picture shows, the menu, the position bar with time and duration, the
// volume, the keys, full screen, dropped files, and the command lines of
// this start and of later ones.
#pragma once

#include <windows.h>

#include <string>

#define PLAYER_WINDOW_CLASS "QuintaroMainWnd"
#define PLAYER_WINDOW_TITLE "Quintaro"

// The child that shows the player's messages.
constexpr int MESSAGE_CONTROL_ID = 100;
constexpr int POSITION_BAR_ID = 101, TIME_TEXT_ID = 102, VOLUME_BAR_ID = 103;

// The command line this process was started with, without the program name.
std::string ownCommandLine();

HWND createPlayerWindow(HICON icon, const std::string& commandLine);

// Redraws the window's texts when its messages are next handled.
void requestPlayerWindowRefresh(HWND window);

// The text of a WM_COPYDATA record, bounded by its length and cut at its first zero.
std::string copyDataText(const COPYDATASTRUCT* record);

// The player's keys, taken from the message loop before any child sees
// them; true when the message was the player's.
bool handlePlayerKey(HWND window, const MSG& message);
