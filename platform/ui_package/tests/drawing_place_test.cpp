// The check that a window's cached device context draws where the window
// is (drawing_place.h): a context in place after each move the window's own
// thread made is left alone, since the host checks every 40 ms and
// draws the whole window again on every find.

#include <windows.h>

#include <gtest/gtest.h>

#include "../drawing_place.h"

namespace {

LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The place of the context GetDC hands out, on the screen.
POINT drawingOrigin(HWND window) {
    POINT origin{};
    HDC dc = GetDC(window);
    GetDCOrgEx(dc, &origin);
    ReleaseDC(window, dc);
    return origin;
}

TEST(DrawingPlace, AContextAtTheWindowsPlaceIsLeftAloneAfterEveryMove) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plainProcedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "DrawingPlaceTestWindow";
    RegisterClassA(&windowClass);
    HWND top = CreateWindowA("DrawingPlaceTestWindow", "", WS_POPUP | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 800, 600,
                             nullptr, nullptr, nullptr, nullptr);
    HWND picture =
        CreateWindowA("DrawingPlaceTestWindow", "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0,
                      100, 100, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && picture);
    // The places a picture takes on the way out of full screen and back.
    const RECT places[] = {{0, 32, 800, 632}, {4, 0, 764, 570}, {46, 0, 665, 464}, {0, 0, 0, 0}, {46, 0, 665, 464}};
    for (const RECT& r : places) {
        SetWindowPos(picture, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(drawsInPlace(picture)) << "at " << r.left << "," << r.top;
        EXPECT_FALSE(keepDrawingInPlace(picture)) << "at " << r.left << "," << r.top;
        POINT origin{0, 0};
        ClientToScreen(picture, &origin);
        const POINT drawn = drawingOrigin(picture);
        EXPECT_EQ(drawn.x, origin.x);
        EXPECT_EQ(drawn.y, origin.y);
    }
    DestroyWindow(picture);
    DestroyWindow(top);
}

}  // namespace
