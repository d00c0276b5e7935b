// Film (3:2 pulldown) detection: the first delivered frame with
// repeat_first_field switches line blending off and lengthens frames.
#pragma once

#include <cstdint>

namespace vfilter {

struct FilmDetectState {
    bool blendAllowed = true;
    bool detectArmed = true;
    bool filmDetected = false;
};

// Returns true when this frame detected film (the frame duration must then
// be recomputed).
bool noteDeliveredFrame(FilmDetectState& state, bool repeatFirstFieldFrame);

// A full reset re-arms detection and allows blending again.
void rearmAfterFullReset(FilmDetectState& state);

// Deinterlace mode 0 set by the host: re-armed and blending allowed;
// filmDetected stays.
void rearmForAutomaticMode(FilmDetectState& state);

// Film detection value 0 set by the host: re-armed and film forgotten;
// blending stays as it is.
void rearmForFilmDetectionReset(FilmDetectState& state);

}  // namespace vfilter
