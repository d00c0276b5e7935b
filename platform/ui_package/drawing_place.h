// A window's cached device context that Wine left at an old place of the
// window. Wine 8 fetches a context's visible region from its server and then
// marks the context valid: a move made by another thread meanwhile can lose
// its invalidation, and every later GetDC of the window hands out that
// context unchanged, drawing where the window was.
// The video renderer draws through GetDC on its streaming thread while the
// player's thread moves its window: leaving full screen on a loaded machine
// left the picture drawn at a place it had on the way, for good.
#pragma once

#include <windows.h>

// Whether the context the window's next GetDC hands out draws at the
// window's present place. Under Wine, on the thread that moves the window.
bool drawsInPlace(HWND window);
// Gives up every cached context of a window that does not draw in place:
// true when one had to go.
bool keepDrawingInPlace(HWND window);
