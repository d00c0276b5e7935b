/*
 * Hands the instance and command line to runPlayer and returns its result.
 */
#include <windows.h>

#include "player_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) { return runPlayer(instance, commandLine); }
