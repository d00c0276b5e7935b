// The player's menu bar and the command ids of its items (also what tests
// send as WM_COMMAND).
#pragma once

#include <windows.h>

#include <vector>

#include "playback_session.h"

constexpr UINT CMD_OPEN_FILE = 1001, CMD_OPEN_DVD = 1002, CMD_SNAPSHOT = 1003, CMD_EXIT = 1004;
constexpr UINT CMD_PLAY_PAUSE = 1101, CMD_STOP = 1102, CMD_CAPTIONS = 1103, CMD_FULL_SCREEN = 1104;
// A disc's: its main title, and its bookmark saved and resumed.
constexpr UINT CMD_MAIN_TITLE = 1105, CMD_SAVE_BOOKMARK = 1106, CMD_LOAD_BOOKMARK = 1107;
// The n-th audio stream (from 0), and the subtitle choice: off, then the n-th stream.
constexpr UINT CMD_AUDIO_STREAM_FIRST = 1200, CMD_AUDIO_STREAM_LAST = 1263;
constexpr UINT CMD_SUBTITLE_OFF = 1300, CMD_SUBTITLE_FIRST = 1301, CMD_SUBTITLE_LAST = 1364;

// A new menu bar in the active language.
HMENU createPlayerMenu();

// Refills the stream lists and check marks when a menu opens.
void updatePlayerMenu(HMENU bar, PlaybackSession& session);
