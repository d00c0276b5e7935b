/*
 * Fits a picture of a known shape into an area with 64-bit integer arithmetic, keeping the shape
 * and centring the result. It also maps a point of a window scaled to the whole picture back onto
 * the picture's pixels, clamped to its edges.
 */
#include "video_fit.h"

#include <cstdint>

FitRect fitPicture(int areaWidth, int areaHeight, int videoWidth, int videoHeight, int aspectX, int aspectY) {
    if (areaWidth <= 0 || areaHeight <= 0)
        return {0, 0, areaWidth > 0 ? areaWidth : 0, areaHeight > 0 ? areaHeight : 0};
    int64_t shapeX = aspectX, shapeY = aspectY;
    if (shapeX <= 0 || shapeY <= 0) {
        shapeX = videoWidth;
        shapeY = videoHeight;
    }
    if (shapeX <= 0 || shapeY <= 0) return {0, 0, areaWidth, areaHeight};
    int width = areaWidth, height = areaHeight;
    // Width-bound when the area is relatively taller than the picture.
    if (int64_t(areaWidth) * shapeY <= int64_t(areaHeight) * shapeX) {
        height = int((int64_t(areaWidth) * shapeY + shapeX / 2) / shapeX);
        if (height > areaHeight) height = areaHeight;
    } else {
        width = int((int64_t(areaHeight) * shapeX + shapeY / 2) / shapeY);
        if (width > areaWidth) width = areaWidth;
    }
    // A very thin area could round a side to 0; one pixel is kept so the picture still has a size.
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    return {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
}

void windowToVideo(int x, int y, int windowWidth, int windowHeight, int videoWidth, int videoHeight, int* videoX,
                   int* videoY) {
    // Truncates rather than rounds, so the last window pixel lands on video pixel 718 of 720 when
    // the window is 600 wide. An unknown size only clamps negative points to 0.
    auto map = [](int at, int window, int video) {
        if (window <= 0 || video <= 0) return at < 0 ? 0 : at;
        if (at < 0) at = 0;
        if (at >= window) at = window - 1;
        return int(int64_t(at) * video / window);
    };
    *videoX = map(x, windowWidth, videoWidth);
    *videoY = map(y, windowHeight, videoHeight);
}
