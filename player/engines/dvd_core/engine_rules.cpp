/*
 * Holds the DVD engine's decisions as pure functions of plain values, so they run without a filter
 * graph. The engine asks transportStep which graph call to make, then corrects the resulting state
 * by the navigator's domain through stateAfterPlay. The seek wait, the main-title navigation and
 * the title choice take their reads of the navigator and clock as callbacks, so tests drive them
 * with fakes.
 */
#include "engine_rules.h"

#include "time_codes.h"

namespace dvdcore {

// The menu state reports as playing; stopped and any unknown value report as stopped.
int reportedState(int state) {
    switch (state) {
        case DVD_STATE_PLAYING:
        case DVD_STATE_MENU: return 1;
        case DVD_STATE_PAUSED: return 3;
        default: return 2;
    }
}

TransportStep transportStep(TransportOp op, int state) {
    switch (op) {
        case TransportOp::Play:
            if (state == DVD_STATE_PLAYING) return {TransportCall::None, DVD_STATE_PLAYING};
            if (state == DVD_STATE_MENU) return {TransportCall::RunThenResume, DVD_STATE_PLAYING};
            return {TransportCall::RunThenPlayForwards, DVD_STATE_PLAYING};
        case TransportOp::Pause:
            if (state == DVD_STATE_PLAYING || state == DVD_STATE_MENU)
                return {TransportCall::PauseGraph, DVD_STATE_PAUSED};
            return {TransportCall::None, state};
        case TransportOp::Stop:
            if (state == DVD_STATE_STOPPED) return {TransportCall::None, DVD_STATE_STOPPED};
            return {TransportCall::StopGraph, DVD_STATE_STOPPED};
    }
    return {TransportCall::None, state};
}

// Only a PLAYING result is revised: a paused menu played again stays in DOMAIN_VMG_MENU and so
// becomes MENU.
int stateAfterPlay(int stepState, int domain) {
    if (stepState == DVD_STATE_PLAYING && (domain == DOMAIN_VMG_MENU || domain == DOMAIN_VTS_MENU))
        return DVD_STATE_MENU;
    return stepState;
}

bool seekAllowed(int state) { return state != DVD_STATE_STOPPED && state != DVD_STATE_PAUSED; }

int stateAfterDomainChange(int domain, int state) {
    switch (domain) {
        case DOMAIN_VMG_MENU:
        case DOMAIN_VTS_MENU: return DVD_STATE_MENU;
        case DOMAIN_TITLE: return DVD_STATE_PLAYING;
        case DOMAIN_STOP: return DVD_STATE_STOPPED;
        default: return state;
    }
}

BoxText errorBoxText(long errorCode) {
    switch (errorCode) {
        case 1: return BoxText::ErrorUnexpected;
        case 2: return BoxText::ErrorCopyProtection;
        case 3: return BoxText::ErrorInvalidDvd10Disc;
        case 4: return BoxText::ErrorInvalidDiscRegion;
        case 5: return BoxText::ErrorLowParentalLevel;
        case 6: return BoxText::ErrorAnalogProtection;
        case 7: return BoxText::ErrorSystemDecoderRegions;
        case 8: return BoxText::ErrorDiscDecoderRegions;
        default: return BoxText::None;
    }
}

BoxText warningBoxText(long warningCode) {
    switch (warningCode) {
        case 4: return BoxText::WarningOpen;
        case 5: return BoxText::WarningSeek;
        case 6: return BoxText::WarningRead;
        default: return BoxText::None;
    }
}

HostAction hostAction(unsigned message, uintptr_t wParam, int state) {
    constexpr unsigned kKeyUp = 0x0101, kMouseMove = 0x0200, kLeftButtonUp = 0x0202;
    if (message == MESSAGE_DVD_GRAPH_NOTIFY) return HostAction::ProcessEvents;
    // Graph notifications are processed in every state; keys and mouse act only in the menu, and
    // keys only on release.
    if (state != DVD_STATE_MENU) return HostAction::None;
    if (message == kMouseMove) return HostAction::SelectAtPosition;
    if (message == kLeftButtonUp) return HostAction::ActivateAtPosition;
    if (message != kKeyUp) return HostAction::None;
    switch (wParam) {
        case 0x0D: return HostAction::ActivateButton;
        case 0x25: return HostAction::SelectLeft;
        case 0x26: return HostAction::SelectUpper;
        case 0x27: return HostAction::SelectRight;
        case 0x28: return HostAction::SelectLower;
        default: return HostAction::None;
    }
}

void pointFromLParam(intptr_t lParam, int32_t* x, int32_t* y) {
    *x = int16_t(uintptr_t(lParam) & 0xFFFF);
    *y = int16_t((uintptr_t(lParam) >> 16) & 0xFFFF);
}

// Volumes above 250 clamp to 250, and each step is 40 units: 1 gives -9960, 250 gives 0.
// volumeFromBasic divides back, truncating toward zero.
long basicVolumeFor(unsigned volume) { return long(volume < 250 ? volume : 250) * 40 - 10000; }

int volumeFromBasic(long basicVolume) { return int((basicVolume + 10000) / 40); }

int64_t audioOffsetFor(int milliseconds) { return int64_t(milliseconds) * 10000; }

int64_t audioDelayFromOffset(int64_t offset) { return offset / 10000; }

bool seekArrived(uint32_t reportedCode, uint32_t targetSeconds) {
    // Rate code 3 is 30 frames a second, 1 (and anything else) 25.
    const int64_t rate = (reportedCode >> 30) == 3 ? 30 : 25;
    // The comparison is in frames. At 25 a second, target 4 is frame 100, and a code of 3 s 24
    // frames (99) gives d = -1, so it counts as arrived.
    const int64_t frames = (reportedCode >> 24 & 15) + (reportedCode >> 28 & 3) * 10;
    const int64_t reported = int64_t(bcdTimeToSeconds(reportedCode)) * rate + frames;
    const int64_t d = reported - int64_t(targetSeconds) * rate;
    return d >= -1 && d <= 1;
}

bool waitForSeek(uint32_t targetSeconds, const std::function<bool(uint32_t&)>& read,
                 const std::function<uint32_t()>& nowMs, uint32_t timeoutMs) {
    // The do-while reads at least once even with a zero timeout. The unsigned difference stays
    // right when the counter wraps: start 0xFFFFFFF0 and now 0x10 give 32.
    const uint32_t start = nowMs();
    do {
        uint32_t code = 0;
        if (read(code) && seekArrived(code, targetSeconds)) return true;
    } while (nowMs() - start <= timeoutMs);
    return false;
}

void playMainTitleSteps(uint32_t mainTitle, const MainTitleNavigator& n) {
    uint32_t start = n.nowMs();
    // A menu domain ends the first wait; in a title the root menu is asked for on each look. After
    // 5000 ms the jump is made anyway, and only a false wait gives up without it.
    for (int d = n.domain();; d = n.domain()) {
        if (d == DOMAIN_VMG_MENU || d == DOMAIN_VTS_MENU) break;
        if (d == DOMAIN_TITLE && !n.showRootMenu()) break;
        if (n.nowMs() - start > 5000) break;
        if (!n.wait()) return;
    }
    n.playMainTitle();
    start = n.nowMs();
    // The jump is repeated on each look that finds another title playing.
    while (n.nowMs() - start <= 5000) {
        if (n.domain() == DOMAIN_TITLE) {
            if (n.currentTitle() == mainTitle) return;
            n.playMainTitle();
        }
        if (!n.wait()) return;
    }
}

uint32_t chooseMainTitle(uint32_t titleCount, const std::function<bool(uint32_t, uint32_t&)>& readChapters) {
    uint32_t best = 0, main = 0, count = 0;
    // t != 0 ends the loop where t would wrap past 0xFFFFFFFF. The strict > keeps the first of
    // equal titles, and main stays 0 when every title has none.
    for (uint32_t t = 1; t <= titleCount && t != 0; ++t) {
        readChapters(t, count);
        if (count > best) {
            best = count;
            main = t;
        }
    }
    return main;
}

bool bookmarkClassAccepted(const ClassId& a, const ClassId& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i]) return false;
    return true;
}

}  // namespace dvdcore
