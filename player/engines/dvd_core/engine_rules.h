// The DVD engine's decisions that need no graph: its internal states and
// what each transport operation calls from each, what graph events and
// window messages do, which title is the main one, the volume, audio-delay
// and first-version seek arithmetic, and which class a bookmark may name.
#pragma once

#include <cstdint>
#include <functional>

namespace dvdcore {

// Internal states (3 and 4 are not used).
enum DvdState : int { DVD_STATE_STOPPED = 0, DVD_STATE_PLAYING = 1, DVD_STATE_MENU = 2, DVD_STATE_PAUSED = 5 };

// What getState reports: 1 playing, 2 stopped, 3 paused.
int reportedState(int state);

enum class TransportOp { Play, Pause, Stop };
enum class TransportCall {
    None,
    RunThenPlayForwards,  // graph Run, then the navigator plays forwards at 1.0
    RunThenResume,        // graph Run, then the navigator resumes (leaves its menu)
    PauseGraph,
    StopGraph,
};
struct TransportStep {
    TransportCall call;
    int state;  // the state afterwards
};
TransportStep transportStep(TransportOp op, int state);

// The state after play: the navigator may stay in its menu (a paused menu
// played again, or a resume with nothing to resume), and then the menu must
// keep answering its keys.
int stateAfterPlay(int stepState, int domain);

// seek does nothing while stopped or paused.
bool seekAllowed(int state);

// The navigator's domains (DVD_DOMAIN).
constexpr int DOMAIN_FIRST_PLAY = 1;
constexpr int DOMAIN_VMG_MENU = 2;
constexpr int DOMAIN_VTS_MENU = 3;
constexpr int DOMAIN_TITLE = 4;
constexpr int DOMAIN_STOP = 5;

// The state after a domain change (a domain without a state keeps it).
int stateAfterDomainChange(int domain, int state);

// Graph events and what the engine does with each.
constexpr long EVENT_COMPLETE = 1;
constexpr long EVENT_DVD_DOMAIN_CHANGE = 257;
constexpr long EVENT_DVD_TITLE_CHANGE = 258;
constexpr long EVENT_DVD_CHAPTER_START = 259;
constexpr long EVENT_DVD_ERROR = 268;
constexpr long EVENT_DVD_WARNING = 269;
constexpr long EVENT_DVD_NO_FP_PGC = 271;
// The navigator waits for AcceptParentalLevelChange after this one; a player
// without a parental password accepts.
constexpr long EVENT_DVD_PARENTAL_LEVEL_CHANGE = 273;

enum class BoxText {
    None = -1,
    ErrorUnexpected,
    ErrorCopyProtection,
    ErrorInvalidDvd10Disc,
    ErrorInvalidDiscRegion,
    ErrorLowParentalLevel,
    ErrorAnalogProtection,
    ErrorSystemDecoderRegions,
    ErrorDiscDecoderRegions,
    WarningOpen,
    WarningSeek,
    WarningRead,
};
// The text of the box for an error or warning event's code (None: no box,
// and for errors no host command either).
BoxText errorBoxText(long errorCode);
BoxText warningBoxText(long warningCode);

// Window messages relayed by the host, and what they ask of the navigator.
enum class HostAction {
    None,
    ActivateButton,
    SelectLeft,
    SelectUpper,
    SelectRight,
    SelectLower,
    SelectAtPosition,
    ActivateAtPosition,
    ProcessEvents,
};
constexpr unsigned MESSAGE_DVD_GRAPH_NOTIFY = 1038;
HostAction hostAction(unsigned message, uintptr_t wParam, int state);
// The point of a mouse message: x the low, y the high 16 bits, each signed.
void pointFromLParam(intptr_t lParam, int32_t* x, int32_t* y);

// Volume 0..250 over IBasicAudio's -10000..0.
long basicVolumeFor(unsigned volume);
int volumeFromBasic(long basicVolume);

// Audio delay in milliseconds and the decoder's offset in 100 ns units;
// formed in 64 bits so that long delays do not wrap.
int64_t audioOffsetFor(int milliseconds);
int64_t audioDelayFromOffset(int64_t offset);

// First-version seek: the navigator counts as arrived once its BCD time code
// (frames and rate code included) lies within one frame of the target second.
bool seekArrived(uint32_t reportedCode, uint32_t targetSeconds);
// Polls read (the navigator's current BCD time code; false: none to read)
// until it arrives or more than timeoutMs have passed on nowMs. Returns
// whether it arrived.
bool waitForSeek(uint32_t targetSeconds, const std::function<bool(uint32_t& code)>& read,
                 const std::function<uint32_t()>& nowMs, uint32_t timeoutMs);

// playMainTitle's steps over the navigator: leave the title through the
// root menu (a title set without one is left by the jump itself), start
// the main title, and wait (five seconds at most for each of the two
// waits) until it plays. wait lets the window's messages run between two
// looks at the navigator and says whether to go on (false: the disc was
// closed meanwhile).
struct MainTitleNavigator {
    std::function<int()> domain;
    std::function<bool()> showRootMenu;  // false: the disc has none to show
    std::function<void()> playMainTitle;
    std::function<uint32_t()> currentTitle;
    std::function<uint32_t()> nowMs;
    std::function<bool()> wait;
};
void playMainTitleSteps(uint32_t mainTitle, const MainTitleNavigator& navigator);

// The title with the most chapters (the first of equals), 0 when none has
// any. readChapters fills count and says whether it could; a failed read
// leaves count as the previous title left it, so such a title is never
// chosen.
uint32_t chooseMainTitle(uint32_t titleCount, const std::function<bool(uint32_t title, uint32_t& count)>& readChapters);

// The 16 bytes of a class id as COM lays them out.
struct ClassId {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t data4[8];
};
// A bookmark may name only the class of the saved state that the running
// navigator itself hands out: whatever else a file names is never created.
bool bookmarkClassAccepted(const ClassId& fileClass, const ClassId& navigatorStateClass);

}  // namespace dvdcore
