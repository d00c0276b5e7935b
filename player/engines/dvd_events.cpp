// Graph events of the DVD graph and the window messages the host relays.
#include "../app/program_strings.h"
#include "dvd_core/engine_rules.h"
#include "dvd_playback_engine_impl.h"

using namespace dvdcore;

namespace {

LocalizedString* boxTextString(BoxText text) {
    switch (text) {
        case BoxText::ErrorUnexpected: return &strDvdErrorUnexpected;
        case BoxText::ErrorCopyProtection: return &strDvdErrorCopyProtection;
        case BoxText::ErrorAnalogProtection: return &strDvdErrorAnalogProtection;
        case BoxText::ErrorInvalidDvd10Disc: return &strDvdErrorInvalidDvd10Disc;
        case BoxText::ErrorInvalidDiscRegion: return &strDvdErrorInvalidDiscRegion;
        case BoxText::ErrorLowParentalLevel: return &strDvdErrorLowParentalLevel;
        case BoxText::ErrorSystemDecoderRegions: return &strDvdErrorSystemDecoderRegions;
        case BoxText::ErrorDiscDecoderRegions: return &strDvdErrorDiscDecoderRegions;
        case BoxText::WarningOpen: return &strDvdWarningOpen;
        case BoxText::WarningSeek: return &strDvdWarningSeek;
        case BoxText::WarningRead: return &strDvdWarningRead;
        case BoxText::None: break;
    }
    return nullptr;
}

// Holds a reference for the length of one drain, so that a package that
// closes the disc from inside a box does not free what the drain still uses.
template <class T>
class Held {
public:
    explicit Held(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    ~Held() {
        if (p_) p_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T* get() const { return p_; }

private:
    T* p_;
};

}  // namespace

void DvdPlaybackEngineImpl::showBox(const char* text, const char* caption) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONINFORMATION);
}

void DvdPlaybackEngineImpl::processDvdEvents() {
    // A box's own message loop dispatches the next notification here: the
    // outer call goes on draining, in order, once the box is closed.
    if (draining_ || !mediaEvent_) return;
    draining_ = true;
    // Keep the engine itself, too: a package may release it from a box.
    addRef();
    // A disc opened from inside a box is drained too: its notifications
    // were left to this call.
    while (mediaEvent_ && drainEvents()) {
    }
    draining_ = false;
    release();
}

bool DvdPlaybackEngineImpl::drainEvents() {
    Held<IMediaEventEx> events(mediaEvent_);
    Held<IDvdControl2> control2(dvdControl2_);
    Held<IDvdControl> control1(dvdControl_);
    // The host is not held: a package's host may have a single owner, for
    // which addRef does nothing and release destroys it. It is read afresh
    // wherever it is told something, and only while the drained graph is
    // still the open one.
    IMediaEventEx* const drained = mediaEvent_;
    // (The held queue keeps its graph alive, so no new graph can reuse its address.)
    auto host = [&]() { return mediaEvent_ == drained ? host_ : nullptr; };

    long code = 0;
    LONG_PTR param1 = 0, param2 = 0;
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        switch (code) {
            case EVENT_COMPLETE:
                if (VideoWindowHost* h = host()) h->postCommand(HOST_CMD_PLAYBACK_COMPLETE, 0, 0);
                break;
            case EVENT_DVD_DOMAIN_CHANGE:
                state_ = stateAfterDomainChange(int(param1), state_);
                changed_ = true;
                break;
            case EVENT_DVD_TITLE_CHANGE: changed_ = true; break;
            case EVENT_DVD_CHAPTER_START: state_ = DVD_STATE_PLAYING; break;
            case EVENT_DVD_ERROR:
                if (LocalizedString* text = boxTextString(errorBoxText(long(param1)))) {
                    showBox(text->getText(), strError.getText());
                    if (VideoWindowHost* h = host()) h->postCommand(HOST_CMD_DVD_ERROR, 0, 0);
                }
                break;
            case EVENT_DVD_WARNING:
                if (LocalizedString* text = boxTextString(warningBoxText(long(param1))))
                    showBox(text->getText(), strWarning.getText());
                break;
            case EVENT_DVD_PARENTAL_LEVEL_CHANGE:
                if (control2) control2->AcceptParentalLevelChange(TRUE);
                break;
            case EVENT_DVD_NO_FP_PGC:
                if (control2)
                    control2->PlayTitle(1, DVD_CMD_FLAG_Block, nullptr);
                else if (control1)
                    control1->TitlePlay(1);
                break;
            default: break;
        }
        events->FreeEventParams(code, param1, param2);
        // Closed (or replaced) from inside a box: what is left belongs to a
        // graph the engine no longer plays.
        if (mediaEvent_ != drained) return mediaEvent_ != nullptr;
    }
    return false;
}

void DvdPlaybackEngineImpl::onDvdHostMessage(unsigned message, WPARAM wParam, LPARAM lParam, void* context) {
    auto* engine = static_cast<DvdPlaybackEngineImpl*>(context);
    if (!engine || !engine->graph_) return;
    const HostAction action = hostAction(message, wParam, engine->state_);
    if (action == HostAction::ProcessEvents) {
        engine->processDvdEvents();
        return;
    }
    IDvdControl2* c2 = engine->dvdControl2_;
    IDvdControl* c1 = engine->dvdControl_;
    if (!c2 && !c1) return;
    int32_t x = 0, y = 0;
    pointFromLParam(lParam, &x, &y);
    const POINT point{x, y};
    switch (action) {
        case HostAction::ActivateButton: c2 ? c2->ActivateButton() : c1->ButtonActivate(); break;
        case HostAction::SelectLeft: c2 ? c2->SelectRelativeButton(DVD_Relative_Left) : c1->LeftButtonSelect(); break;
        case HostAction::SelectUpper:
            c2 ? c2->SelectRelativeButton(DVD_Relative_Upper) : c1->UpperButtonSelect();
            break;
        case HostAction::SelectRight:
            c2 ? c2->SelectRelativeButton(DVD_Relative_Right) : c1->RightButtonSelect();
            break;
        case HostAction::SelectLower:
            c2 ? c2->SelectRelativeButton(DVD_Relative_Lower) : c1->LowerButtonSelect();
            break;
        case HostAction::SelectAtPosition: c2 ? c2->SelectAtPosition(point) : c1->MouseSelect(point); break;
        case HostAction::ActivateAtPosition: c2 ? c2->ActivateAtPosition(point) : c1->MouseActivate(point); break;
        default: break;
    }
}
