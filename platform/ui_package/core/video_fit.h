// Where the picture goes in the player's video area, and how a point of the
// video window maps back onto the picture. Portable.
#pragma once

struct FitRect {
    int left, top, width, height;
};

// The largest rectangle of the picture's shape, centred in the area. The
// shape is aspectX:aspectY when both are positive, else width:height; with
// neither known the whole area.
FitRect fitPicture(int areaWidth, int areaHeight, int videoWidth, int videoHeight, int aspectX, int aspectY);

// A point of a window showing the whole picture scaled to windowWidth x
// windowHeight, in the picture's own pixels (kept inside the picture).
void windowToVideo(int x, int y, int windowWidth, int windowHeight, int videoWidth, int videoHeight, int* videoX,
                   int* videoY);
