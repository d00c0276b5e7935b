// The frame number that the corpus's counter streams (tools/make-player-media,
// counter.*) show in their top band, read from the screen under the player's
// video area, and a seek watched there as a person would watch it.
#pragma once

#include <windows.h>

namespace playertest {

// The number on screen now, or -1 when no counter picture is readable (a
// column neither clearly black nor clearly white, nothing drawn yet).
// `shape` is the picture's display width over its height.
int frameOnScreen(HWND area, double shape);

// Waits until the area shows one readable picture twice, half a second
// apart (the picture stands: paused), for at most `boundMs`; that picture, or -1.
int waitForStillPicture(HWND area, double shape, DWORD boundMs);

// The first readable picture the area shows within `boundMs`, or -1.
int firstPicture(HWND area, double shape, DWORD boundMs);

// Milliseconds on a steady clock.
double nowMs();

struct SeekSeen {
    int frame = -1;       // the first picture after the key that is not the old run's, -1 when none came
    double afterMs = 0;   // from the key to that picture
    int lastBefore = -1;  // the last picture read before it
};

// Posts `key` to the player's window and watches the area until it shows a
// picture that does not continue the run on screen before the key (a jump of
// more than a second), for at most `boundMs`.
SeekSeen pressAndWatch(HWND window, HWND area, double shape, WPARAM key, DWORD boundMs);

// Waits until the area shows a picture later than `frame`, for at most
// `boundMs`; the picture seen, or -1. `afterMs` gets the time it took.
int waitForLaterPicture(HWND area, double shape, int frame, DWORD boundMs, double* afterMs);

}  // namespace playertest
