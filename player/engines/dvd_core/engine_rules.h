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

enum class BoxText {
    None = -1,
    ErrorUnexpected,
    ErrorInvalidDvd10Disc,
    ErrorInvalidDiscRegion,
    ErrorLowParentalLevel,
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

// First-version seek: the navigator counts as arrived within 200 seconds of
// the target (both directions).
bool seekArrived(uint32_t reportedSeconds, uint32_t targetSeconds);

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
// The navigator's saved-state class, the only class a bookmark may name.
extern const ClassId kNavigatorStateClass;
bool isNavigatorStateClass(const ClassId& id);

}  // namespace dvdcore
