/*
 * Holds the film-detection flags. While armed, the first delivered frame with repeat-first-field
 * marks film, forbids blending and disarms. Later frames change nothing until one of the rearm
 * calls.
 */
#include "video/filter/core/film_detection.h"

namespace vfilter {

bool noteDeliveredFrame(FilmDetectState& state, bool repeatFirstFieldFrame) {
    if (!state.detectArmed || !repeatFirstFieldFrame) return false;
    state.filmDetected = true;
    state.blendAllowed = false;
    state.detectArmed = false;
    return true;
}

// Assigning a default-constructed state restores all three flags.
void rearmAfterFullReset(FilmDetectState& state) { state = FilmDetectState{}; }

void rearmForAutomaticMode(FilmDetectState& state) {
    state.detectArmed = true;
    state.blendAllowed = true;
}

void rearmForFilmDetectionReset(FilmDetectState& state) {
    state.detectArmed = true;
    state.filmDetected = false;
}

}  // namespace vfilter
