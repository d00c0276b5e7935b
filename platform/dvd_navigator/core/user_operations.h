// User operations a disc may prohibit: the bits of a program chain's and a
// navigation pack's prohibition masks (the same bit numbers the DirectShow
// UOP flags use), and which of them bar a request.
#pragma once

#include <cstdint>

namespace dvdnav {

enum UserOperation : uint32_t {
    kUopTitleOrTimePlay = 1u << 0,  // a title at a time
    kUopChapterPlay = 1u << 1,      // a title at a chapter
    kUopTitlePlay = 1u << 2,
    kUopStop = 1u << 3,
    kUopGoUp = 1u << 4,
    kUopTimeOrChapterSearch = 1u << 5,  // within the current title
    kUopPrevOrTopProgram = 1u << 6,
    kUopNextProgram = 1u << 7,
    kUopForwardScan = 1u << 8,
    kUopBackwardScan = 1u << 9,
    kUopMenuTitle = 1u << 10,  // then root, subpicture, audio, angle, chapter
    kUopMenuChapter = 1u << 15,
    kUopResume = 1u << 16,
    kUopButton = 1u << 17,
    kUopStillOff = 1u << 18,
    kUopPauseOn = 1u << 19,
    kUopAudioStream = 1u << 20,
    kUopSubpictureStream = 1u << 21,
    kUopAngle = 1u << 22,
    kUopKaraoke = 1u << 23,
    kUopVideoMode = 1u << 24,
};

// The bit that bars a menu call (DVD_MENU_ID 2 title to 7 chapter); 0 for
// other ids.
inline uint32_t menuOperation(int menuId) { return menuId >= 2 && menuId <= 7 ? kUopMenuTitle << (menuId - 2) : 0; }

// A title's playback type carries two prohibitions of its own (bits 0 and
// 1: time play and chapter play of that title).
inline uint32_t titleOperations(uint8_t playbackType) { return playbackType & 3u; }

}  // namespace dvdnav
