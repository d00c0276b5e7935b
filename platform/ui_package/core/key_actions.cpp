/*
 * Translates key presses into player actions and clamps the volume and seek steps. keyAction lets
 * the open medium decide the arrows and Enter: on a DVD they go to the disc's menu, otherwise they
 * seek, change the volume, or do nothing. Letter keys match only their uppercase codes, which are
 * also their virtual-key codes.
 */
#include "key_actions.h"

PlayerAction keyAction(unsigned virtualKey, bool dvd) {
    switch (virtualKey) {
        case KEY_SPACE: return PlayerAction::PlayPause;
        case KEY_RETURN: return dvd ? PlayerAction::DvdMenuKey : PlayerAction::None;
        case KEY_LEFT: return dvd ? PlayerAction::DvdMenuKey : PlayerAction::SeekBack;
        case KEY_RIGHT: return dvd ? PlayerAction::DvdMenuKey : PlayerAction::SeekForward;
        case KEY_UP: return dvd ? PlayerAction::DvdMenuKey : PlayerAction::VolumeUp;
        case KEY_DOWN: return dvd ? PlayerAction::DvdMenuKey : PlayerAction::VolumeDown;
        case 'A': return PlayerAction::NextAudioStream;
        case 'S': return PlayerAction::NextSubtitleStream;
        case 'C': return PlayerAction::ToggleCaptions;
        case 'F': return PlayerAction::ToggleFullScreen;
        case KEY_ESCAPE: return PlayerAction::LeaveFullScreen;
    }
    return PlayerAction::None;
}

int steppedVolume(int volume, int step) {
    int result = volume + step;
    // Example: steppedVolume(245, 10) gives 250, and steppedVolume(5, -10) gives 0.
    if (result < 0) return 0;
    if (result > VOLUME_MAX) return VOLUME_MAX;
    return result;
}

int steppedPosition(int position, int step, int duration) {
    int result = position + step;
    if (result < 0) result = 0;
    // An unknown duration (0 or less) leaves no upper bound: steppedPosition(95, 10, 0) gives 105.
    if (duration > 0 && result > duration) result = duration;
    return result;
}
