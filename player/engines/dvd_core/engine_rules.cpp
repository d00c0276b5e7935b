#include "engine_rules.h"

namespace dvdcore {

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
        case 3: return BoxText::ErrorInvalidDvd10Disc;
        case 4: return BoxText::ErrorInvalidDiscRegion;
        case 5: return BoxText::ErrorLowParentalLevel;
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

long basicVolumeFor(unsigned volume) { return long(volume < 250 ? volume : 250) * 40 - 10000; }

int volumeFromBasic(long basicVolume) { return int((basicVolume + 10000) / 40); }

int64_t audioOffsetFor(int milliseconds) { return int64_t(milliseconds) * 10000; }

int64_t audioDelayFromOffset(int64_t offset) { return offset / 10000; }

bool seekArrived(uint32_t reportedSeconds, uint32_t targetSeconds) {
    const int64_t d = int64_t(reportedSeconds) - int64_t(targetSeconds);
    return (d < 0 ? -d : d) < 200;
}

uint32_t chooseMainTitle(uint32_t titleCount, const std::function<bool(uint32_t, uint32_t&)>& readChapters) {
    uint32_t best = 0, main = 0, count = 0;
    for (uint32_t t = 1; t <= titleCount && t != 0; ++t) {
        readChapters(t, count);
        if (count > best) {
            best = count;
            main = t;
        }
    }
    return main;
}

// {A4C1E2F0-6B1D-4E55-9C3A-7D2E01B5F3A8}
const ClassId kNavigatorStateClass = {0xa4c1e2f0, 0x6b1d, 0x4e55, {0x9c, 0x3a, 0x7d, 0x2e, 0x01, 0xb5, 0xf3, 0xa8}};

bool isNavigatorStateClass(const ClassId& id) {
    const ClassId& k = kNavigatorStateClass;
    if (id.data1 != k.data1 || id.data2 != k.data2 || id.data3 != k.data3) return false;
    for (int i = 0; i < 8; ++i)
        if (id.data4[i] != k.data4[i]) return false;
    return true;
}

}  // namespace dvdcore
