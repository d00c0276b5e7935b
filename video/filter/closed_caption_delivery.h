// The process-wide reference to the closed-caption pin: the engine's
// user-data callback has no arguments, so it finds the pin here. With several
// filters in a process it serves the most recently made pin.
#pragma once

class ClosedCaptionOutputPin;

void registerClosedCaptionPin(ClosedCaptionOutputPin* pin);
// Clears the reference when it is still this pin's.
void unregisterClosedCaptionPin(ClosedCaptionOutputPin* pin);
