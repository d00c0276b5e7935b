// The shell's dialogs and folders the player uses.
#pragma once

#include <windows.h>

#include <string>

// The file the user picks, starting in folder (empty: cancelled).
std::string chooseMediaFile(HWND owner, const std::string& folder);

// The folder the user picks (empty: cancelled).
std::string chooseDvdFolder(HWND owner);

// The disc folder a chosen folder stands for: itself when it is a VIDEO_TS
// folder, else its VIDEO_TS subfolder when that holds VIDEO_TS.IFO; empty otherwise.
std::string discFolderIn(const std::string& folder);

// The user's pictures folder with a "Quintaro" folder in it, made when
// missing; empty when there is none.
std::string snapshotFolder();

// The user's application-data folder with "Quintaro\Bookmarks" in it, made
// when missing; empty when there is none.
std::string bookmarkFolder();
