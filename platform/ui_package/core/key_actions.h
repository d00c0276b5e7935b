// The player's keys. Portable: key codes are the Windows virtual-key codes,
// written out here.
#pragma once

enum class PlayerAction {
    None,
    PlayPause,
    SeekBack,
    SeekForward,
    VolumeUp,
    VolumeDown,
    // Handed to the disc's menu (arrows and Enter on a DVD).
    DvdMenuKey,
    NextAudioStream,
    NextSubtitleStream,
    ToggleCaptions,
    ToggleFullScreen,
    LeaveFullScreen,
};

constexpr unsigned KEY_RETURN = 0x0D, KEY_ESCAPE = 0x1B, KEY_SPACE = 0x20, KEY_LEFT = 0x25, KEY_UP = 0x26,
                   KEY_RIGHT = 0x27, KEY_DOWN = 0x28;

// The action of a key pressed while a DVD (dvd true) or a file is open.
PlayerAction keyAction(unsigned virtualKey, bool dvd);

// Seconds a Left or Right key moves, volume steps of Up and Down (of 0..250).
constexpr int SEEK_STEP_SECONDS = 10;
constexpr int VOLUME_STEP = 10;
constexpr int VOLUME_MAX = 250;

int steppedVolume(int volume, int step);

// The target of a seek step within 0..duration (a duration of 0 or less is unknown).
int steppedPosition(int position, int step, int duration);
