#include "drawing_place.h"

namespace {

// Same origin and the same visible region on the screen.
bool samePlace(HDC a, HDC b) {
    POINT originA{}, originB{};
    HRGN regionA = CreateRectRgn(0, 0, 0, 0), regionB = CreateRectRgn(0, 0, 0, 0);
    bool same = GetDCOrgEx(a, &originA) && GetDCOrgEx(b, &originB) && originA.x == originB.x &&
                originA.y == originB.y && GetRandomRgn(a, regionA, SYSRGN) != -1 &&
                GetRandomRgn(b, regionB, SYSRGN) != -1 && EqualRgn(regionA, regionB);
    DeleteObject(regionA);
    DeleteObject(regionB);
    return same;
}

}  // namespace

bool drawsInPlace(HWND window) {
    HDC next = GetDC(window);
    if (!next) return true;
    // A context asked for with a region of its own fetches its visible
    // region afresh, and with the first one held it is another one (an
    // empty region excluded leaves the visible region whole). It clips as
    // GetDC's does, by the window's styles.
    LONG style = GetWindowLongA(window, GWL_STYLE);
    DWORD clipping =
        (style & WS_CLIPSIBLINGS ? DCX_CLIPSIBLINGS : 0) | (style & WS_CLIPCHILDREN ? DCX_CLIPCHILDREN : 0);
    HDC fresh = GetDCEx(window, nullptr, clipping | DCX_EXCLUDERGN);
    bool inPlace = !fresh || samePlace(next, fresh);
    if (fresh) ReleaseDC(window, fresh);
    ReleaseDC(window, next);
    return inPlace;
}

bool keepDrawingInPlace(HWND window) {
    if (drawsInPlace(window)) return false;
    // A frame change invalidates every context of the window: one not in use
    // is given up, one in use fetches its region again at its next drawing.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}
