// IDvdControl2 and IDvdControl: commands to the playback machine.
#include <dvdevcod.h>

#include <cstring>

#include "platform/dvd_navigator/core/languages.h"
#include "platform/dvd_navigator/core/saved_state.h"
#include "platform/dvd_navigator/core/user_operations.h"
#include "platform/dvd_navigator/dvd_interfaces.h"
#include "platform/dvd_navigator/dvd_state_object.h"
#include "platform/dvd_navigator/navigator_filter.h"

using namespace dvdnav;

// Builds the packed BCD timecode: hours, minutes and seconds one digit per nibble, frame units in
// bits 24 to 27, frame tens in two bits, and the top two bits 1 when pal and 3 otherwise. Example:
// 335,115,000 ticks at 25 fps is 3723 s plus 45000 ticks, that is 1 h 2 m 3 s and 12 frames.
uint32_t dvdTimecodeFromTicks(uint64_t ticks, bool pal) {
    uint64_t seconds = ticks / 90000;
    // The remainder ticks are scaled to the frame rate and rounded down: 45000 * 25 / 90000 = 12.5
    // gives 12.
    uint32_t frames = uint32_t(ticks % 90000 * (pal ? 25 : 30) / 90000);
    // Hours wrap at 100 so they fit two BCD digits.
    uint32_t h = uint32_t(seconds / 3600 % 100), m = uint32_t(seconds / 60 % 60), s = uint32_t(seconds % 60);
    return (h % 10) | (h / 10) << 4 | (m % 10) << 8 | (m / 10) << 12 | (s % 10) << 16 | (s / 10) << 20 |
           (frames % 10) << 24 | (frames / 10 & 3) << 28 | uint32_t(pal ? 1 : 3) << 30;
}

// Reads back only hours, minutes and seconds. Frames and the rate bits are dropped, so the result
// is always whole seconds.
uint64_t ticksFromDvdTimecode(uint32_t c) {
    uint64_t h = (c & 15) + (c >> 4 & 15) * 10, m = (c >> 8 & 15) + (c >> 12 & 15) * 10;
    uint64_t s = (c >> 16 & 15) + (c >> 20 & 15) * 10;
    return ((h * 60 + m) * 60 + s) * 90000;
}

namespace {

// The frame field is ignored, so play lands on the whole second.
uint64_t ticksOf(const DVD_HMSF_TIMECODE* t) {
    return (uint64_t(t->bHours) * 3600 + t->bMinutes * 60 + t->bSeconds) * 90000;
}

// Runs one machine command under the navigator's lock, unless the disc
// prohibits the user operation here; the machine call answers whether the
// disc had such a place. A title above the player's parental level is
// refused (the machine has sent the error and stopped).
template <typename F>
HRESULT command(DvdNavigator* f, DWORD flags, IDvdCmd** cmd, uint32_t operation, F&& run) {
    // The command object is never filled here, so a caller that passes cmd always gets null back.
    if (cmd) *cmd = nullptr;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    // The prohibition check runs before the machine is touched, so an inhibited request changes
    // nothing.
    if (!f->machine().allows(operation)) return VFW_E_DVD_OPERATION_INHIBITED;
    bool ok = run(f->machine());
    // Read after every run, so a title refused for its parental level reports inhibited even when
    // commandDone succeeds.
    bool refused = f->machine().takeParentalRefusal();
    // Callers such as ShowMenu turn VFW_E_DVD_INVALIDDOMAIN from here, which includes the no-disc
    // case above, into E_INVALIDARG.
    HRESULT hr = f->commandDone(held, ok, flags);
    return refused ? VFW_E_DVD_OPERATION_INHIBITED : hr;
}

// Directions are 0 up, 1 down, 2 left and 3 right. A move that fails returns S_OK while buttons
// exist, and VFW_E_DVD_NO_BUTTON when there are none.
HRESULT selectRelative(DvdNavigator* f, int direction) {
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    if (!f->machine().allows(kUopButton)) return VFW_E_DVD_OPERATION_INHIBITED;
    uint32_t before = f->machine().generation();
    if (!f->machine().selectRelative(direction)) return f->machine().hasButtons() ? S_OK : VFW_E_DVD_NO_BUTTON;
    // If the selection moved play, the generation has changed and the old menu's highlight and
    // button event are not sent.
    if (f->machine().generation() == before) {
        f->sendHighlight(false);
        f->NotifyEvent(EC_DVD_BUTTON_CHANGE, f->machine().highlight().buttonCount, f->machine().selectedButton());
    }
    return f->commandDone(held, true, 0);
}

// An activated button also ends the still that waits for it, whether or
// not its command moves play.
HRESULT activate(DvdNavigator* f) {
    auto held = f->lock();
    if (!f->hasDisc() || !f->machine().hasButtons()) return VFW_E_DVD_NO_BUTTON;
    if (!f->machine().allows(kUopButton)) return VFW_E_DVD_OPERATION_INHIBITED;
    // The selected button's action colours are sent before its command runs.
    f->sendHighlight(true);
    if (!f->machine().activateButton()) return VFW_E_DVD_NO_BUTTON;
    f->stillOff();
    return f->commandDone(held, true, 0);
}

HRESULT selectButton(DvdNavigator* f, ULONG button, bool andActivate) {
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_NO_BUTTON;
    if (!f->machine().allows(kUopButton)) return VFW_E_DVD_OPERATION_INHIBITED;
    // A button with the auto-action flag activates as it is selected.
    uint32_t before = f->machine().generation();
    // The button number is checked against 1 to buttonCount before it indexes buttons. automatic
    // is taken from the highlight as it was before the selection.
    bool automatic = f->machine().hasButtons() && button >= 1 && button <= f->machine().highlight().buttonCount &&
                     f->machine().highlight().buttons[button - 1].autoAction;
    if (!f->machine().selectButton(int(button))) return VFW_E_DVD_NO_BUTTON;
    // An unchanged generation means play did not move, so the highlight goes out, with the action
    // colours when the button is being activated.
    if (f->machine().generation() == before) f->sendHighlight(andActivate || automatic);
    // An auto-action button is not activated again here. Either way the still is ended when the
    // button acts.
    if (andActivate && !automatic) f->machine().activateButton();
    if (andActivate || automatic) f->stillOff();
    return f->commandDone(held, true, 0);
}

HRESULT atPosition(DvdNavigator* f, POINT p, bool andActivate) {
    int button;
    {
        // This scope releases the lock before selectButton takes it again, so the lookup and the
        // selection are two separate locked steps.
        auto held = f->lock();
        if (!f->hasDisc()) return VFW_E_DVD_NO_BUTTON;
        if (!f->machine().allows(kUopButton)) return VFW_E_DVD_OPERATION_INHIBITED;
        button = f->machine().buttonAt(p.x, p.y);
        if (button == 0) return VFW_E_DVD_NO_BUTTON;
        // A plain select of the button already selected returns S_OK without sending the highlight
        // again.
        if (!andActivate && button == f->machine().selectedButton()) return S_OK;
    }
    return selectButton(f, ULONG(button), andActivate);
}

HRESULT setDirectory(DvdNavigator* f, const WCHAR* path) {
    if (!path) return E_POINTER;
    // The directory is only changed while IsActive reports false.
    if (f->IsActive()) return VFW_E_DVD_INVALIDDOMAIN;
    auto held = f->lock();
    return f->setDirectory(path);
}

}  // namespace

// --- IDvdControl2 ---------------------------------------------------------------

STDMETHODIMP DvdControlObject::QueryInterface(REFIID riid, void** ppv) { return f_->QueryInterface(riid, ppv); }
STDMETHODIMP_(ULONG) DvdControlObject::AddRef() { return f_->AddRef(); }
STDMETHODIMP_(ULONG) DvdControlObject::Release() { return f_->Release(); }

STDMETHODIMP DvdControlObject::PlayTitle(ULONG title, DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopTitlePlay, [&](PlaybackMachine& m) { return m.playTitle(int(title)); });
}
STDMETHODIMP DvdControlObject::PlayChapterInTitle(ULONG title, ULONG chapter, DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopChapterPlay,
                   [&](PlaybackMachine& m) { return m.playTitle(int(title), int(chapter)); });
}
STDMETHODIMP DvdControlObject::PlayAtTimeInTitle(ULONG title, DVD_HMSF_TIMECODE* time, DWORD flags, IDvdCmd** cmd) {
    if (!time) return E_POINTER;
    // The HMSF frames are ignored by ticksOf.
    return command(f_, flags, cmd, kUopTitleOrTimePlay,
                   [&](PlaybackMachine& m) { return m.playTitleAtTime(int(title), ticksOf(time)); });
}
STDMETHODIMP DvdControlObject::Stop() {
    // Stop always reports success to command, so only a missing disc or a prohibition makes it
    // fail.
    return command(f_, 0, nullptr, kUopStop, [&](PlaybackMachine& m) {
        m.stop();
        return true;
    });
}
STDMETHODIMP DvdControlObject::ReturnFromSubmenu(DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopGoUp, [&](PlaybackMachine& m) { return m.returnFromSubmenu(); });
}
STDMETHODIMP DvdControlObject::PlayAtTime(DVD_HMSF_TIMECODE* time, DWORD flags, IDvdCmd** cmd) {
    if (!time) return E_POINTER;
    return command(f_, flags, cmd, kUopTimeOrChapterSearch,
                   [&](PlaybackMachine& m) { return m.playAtTime(ticksOf(time)); });
}
STDMETHODIMP DvdControlObject::PlayChapter(ULONG chapter, DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopTimeOrChapterSearch,
                   [&](PlaybackMachine& m) { return m.playChapter(int(chapter)); });
}
STDMETHODIMP DvdControlObject::PlayPrevChapter(DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopPrevOrTopProgram, [&](PlaybackMachine& m) { return m.previousChapter(); });
}
STDMETHODIMP DvdControlObject::ReplayChapter(DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopPrevOrTopProgram, [&](PlaybackMachine& m) { return m.replayChapter(); });
}
STDMETHODIMP DvdControlObject::PlayNextChapter(DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopNextProgram, [&](PlaybackMachine& m) { return m.nextChapter(); });
}
namespace {
HRESULT forwards(DvdNavigator* f, double speed, DWORD flags) {
    auto held = f->lock();
    // Speed 1.0 is never checked against the scan prohibition. Without a disc no check is made and
    // playForwards decides the result.
    if (speed != 1.0 && f->hasDisc() && !f->machine().allows(kUopForwardScan)) return VFW_E_DVD_OPERATION_INHIBITED;
    return f->playForwards(held, speed, flags);
}
}  // namespace

STDMETHODIMP DvdControlObject::PlayForwards(double speed, DWORD flags, IDvdCmd** cmd) {
    if (cmd) *cmd = nullptr;
    return forwards(f_, speed, flags);
}
STDMETHODIMP DvdControlObject::PlayBackwards(double, DWORD, IDvdCmd**) { return E_NOTIMPL; }
STDMETHODIMP DvdControlObject::ShowMenu(DVD_MENU_ID id, DWORD flags, IDvdCmd** cmd) {
    HRESULT hr =
        command(f_, flags, cmd, menuOperation(int(id)), [&](PlaybackMachine& m) { return m.showMenu(int(id)); });
    // VFW_E_DVD_INVALIDDOMAIN, which command returns when there is no disc, comes out as
    // E_INVALIDARG.
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControlObject::Resume(DWORD flags, IDvdCmd** cmd) {
    return command(f_, flags, cmd, kUopResume, [&](PlaybackMachine& m) { return m.resume(); });
}
STDMETHODIMP DvdControlObject::SelectRelativeButton(DVD_RELATIVE_BUTTON button) {
    // Each direction maps to the numbers selectRelative takes; any other value is E_INVALIDARG.
    switch (button) {
        case DVD_Relative_Upper: return selectRelative(f_, 0);
        case DVD_Relative_Lower: return selectRelative(f_, 1);
        case DVD_Relative_Left: return selectRelative(f_, 2);
        case DVD_Relative_Right: return selectRelative(f_, 3);
    }
    return E_INVALIDARG;
}
STDMETHODIMP DvdControlObject::ActivateButton() { return activate(f_); }
STDMETHODIMP DvdControlObject::SelectButton(ULONG button) { return selectButton(f_, button, false); }
STDMETHODIMP DvdControlObject::SelectAndActivateButton(ULONG button) { return selectButton(f_, button, true); }
STDMETHODIMP DvdControlObject::StillOff() {
    auto held = f_->lock();
    // The prohibition is only checked with a disc loaded. Without one the still is ended directly.
    if (f_->hasDisc() && !f_->machine().allows(kUopStillOff)) return VFW_E_DVD_OPERATION_INHIBITED;
    f_->stillOff();
    return S_OK;
}
STDMETHODIMP DvdControlObject::Pause(WINBOOL enable) {
    auto held = f_->lock();
    // Only turning pause on is checked; turning it off is always allowed.
    if (enable && f_->hasDisc() && !f_->machine().allows(kUopPauseOn)) return VFW_E_DVD_OPERATION_INHIBITED;
    f_->setPaused(enable != FALSE);
    return S_OK;
}
STDMETHODIMP DvdControlObject::SelectAudioStream(ULONG stream, DWORD flags, IDvdCmd** cmd) {
    HRESULT hr =
        command(f_, flags, cmd, kUopAudioStream, [&](PlaybackMachine& m) { return m.selectAudio(int(stream)); });
    // The event is posted only on success, carrying the requested stream number. The error mapping
    // comes after this, so a missing disc posts nothing.
    if (SUCCEEDED(hr)) f_->NotifyEvent(EC_DVD_AUDIO_STREAM_CHANGE, LONG_PTR(stream), 0);
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControlObject::SelectSubpictureStream(ULONG stream, DWORD flags, IDvdCmd** cmd) {
    HRESULT hr = command(f_, flags, cmd, kUopSubpictureStream,
                         [&](PlaybackMachine& m) { return m.selectSubpicture(int(stream)); });
    if (SUCCEEDED(hr)) f_->NotifyEvent(EC_DVD_SUBPICTURE_STREAM_CHANGE, LONG_PTR(stream), TRUE);
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControlObject::SetSubpictureState(WINBOOL enable, DWORD flags, IDvdCmd** cmd) {
    // Showing or hiding subtitles falls under the same subpicture-stream prohibition as choosing
    // the stream.
    return command(f_, flags, cmd, kUopSubpictureStream, [&](PlaybackMachine& m) {
        m.setSubpictureShown(enable != FALSE);
        return true;
    });
}
STDMETHODIMP DvdControlObject::SelectAngle(ULONG angle, DWORD flags, IDvdCmd** cmd) {
    HRESULT hr = command(f_, flags, cmd, kUopAngle, [&](PlaybackMachine& m) { return m.selectAngle(int(angle)); });
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControlObject::SelectParentalLevel(ULONG level) {
    // Accepts 1 to 8, or 0xFFFFFFFF, which is written as 15. The register is set directly, with no
    // prohibition check and no place change.
    if (level != 0xFFFFFFFF && (level < 1 || level > 8)) return E_INVALIDARG;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    f_->machine().regs.sprm[kSprmParentalLevel] = uint16_t(level == 0xFFFFFFFF ? 15 : level);
    return S_OK;
}
STDMETHODIMP DvdControlObject::SelectParentalCountry(BYTE country[2]) {
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    // The two bytes are packed with country[0] high; ParentalCountrySelect stores its WORD as
    // given.
    f_->machine().regs.sprm[kSprmCountry] = uint16_t(country[0] << 8 | country[1]);
    return S_OK;
}
STDMETHODIMP DvdControlObject::SelectKaraokeAudioPresentationMode(ULONG) { return E_NOTIMPL; }
STDMETHODIMP DvdControlObject::SelectVideoModePreference(ULONG) { return E_NOTIMPL; }
STDMETHODIMP DvdControlObject::SetDVDDirectory(const WCHAR* path) { return setDirectory(f_, path); }
STDMETHODIMP DvdControlObject::ActivateAtPosition(POINT point) { return atPosition(f_, point, true); }
STDMETHODIMP DvdControlObject::SelectAtPosition(POINT point) { return atPosition(f_, point, false); }
STDMETHODIMP DvdControlObject::PlayChaptersAutoStop(ULONG, ULONG, ULONG, DWORD, IDvdCmd**) { return E_NOTIMPL; }
STDMETHODIMP DvdControlObject::AcceptParentalLevelChange(WINBOOL accept) {
    auto held = f_->lock();
    // With no question open, answerParentalLevel fails and the call is VFW_E_DVD_INVALIDDOMAIN.
    if (!f_->hasDisc() || !f_->machine().answerParentalLevel(accept != FALSE)) return VFW_E_DVD_INVALIDDOMAIN;
    // The disc's own course goes on: nothing queued is dropped.
    f_->postEvents();
    f_->wakeReader();
    return S_OK;
}
STDMETHODIMP DvdControlObject::SetOption(DVD_OPTION_FLAG flag, WINBOOL option) {
    auto held = f_->lock();
    switch (flag) {
        case DVD_ResetOnStop: f_->resetOnStop = option != FALSE; return S_OK;
        case DVD_NotifyParentalLevelChange:
            f_->notifyParentalLevelChange = option != FALSE;
            // With a disc loaded, the option is copied into the machine at once. The navigator
            // keeps its own copy in notifyParentalLevelChange. Any other flag is E_NOTIMPL.
            if (f_->hasDisc()) f_->machine().askParentalLevel = f_->notifyParentalLevelChange;
            return S_OK;
        case DVD_HMSF_TimeCodeEvents: f_->hmsfTimeEvents = option != FALSE; return S_OK;
        default: return E_NOTIMPL;
    }
}
STDMETHODIMP DvdControlObject::SetState(IDvdState* state, DWORD flags, IDvdCmd** cmd) {
    if (cmd) *cmd = nullptr;
    if (!state) return E_POINTER;
    std::vector<uint8_t> bytes;
    // The state is read and decoded before the lock is taken. Unreadable bytes are E_INVALIDARG
    // whether or not a disc is loaded.
    if (!readSavedState(state, bytes)) return E_INVALIDARG;
    SavedState saved;
    if (!decodeState(bytes.data(), bytes.size(), saved)) return E_INVALIDARG;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    if (saved.discId != f_->disc().discId) return VFW_E_DVD_STATE_WRONG_DISC;
    // Unlike command, no prohibition or parental refusal is checked here; a failed restore goes
    // through commandDone like any other command.
    bool ok = f_->machine().restore(saved.snapshot);
    HRESULT hr = f_->commandDone(held, ok, flags);
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControlObject::PlayPeriodInTitleAutoStop(ULONG, DVD_HMSF_TIMECODE*, DVD_HMSF_TIMECODE*, DWORD,
                                                         IDvdCmd**) {
    return E_NOTIMPL;
}
STDMETHODIMP DvdControlObject::SetGPRM(ULONG, WORD, DWORD, IDvdCmd**) { return E_NOTIMPL; }
STDMETHODIMP DvdControlObject::SelectDefaultMenuLanguage(LCID language) {
    auto held = f_->lock();
    uint16_t code = languageFromLcid(language);
    // An LCID that languageFromLcid does not know gives 0 and is refused. The LCID is kept even
    // without a disc; the register gets the two-letter code only when one is loaded.
    if (!code) return E_INVALIDARG;
    f_->defaultMenuLanguage = language;
    if (f_->hasDisc()) f_->machine().regs.sprm[kSprmMenuLanguage] = code;
    return S_OK;
}
STDMETHODIMP DvdControlObject::SelectDefaultAudioLanguage(LCID language, DVD_AUDIO_LANG_EXT) {
    auto held = f_->lock();
    uint16_t code = languageFromLcid(language);
    if (!code) return E_INVALIDARG;
    f_->defaultAudioLanguage = language;
    // Same rule as the menu language: the LCID is kept, and the register is written only with a
    // disc loaded.
    if (f_->hasDisc()) f_->machine().regs.sprm[kSprmAudioLanguage] = code;
    return S_OK;
}
STDMETHODIMP DvdControlObject::SelectDefaultSubpictureLanguage(LCID language, DVD_SUBPICTURE_LANG_EXT) {
    auto held = f_->lock();
    uint16_t code = languageFromLcid(language);
    if (!code) return E_INVALIDARG;
    f_->defaultSubpictureLanguage = language;
    // Same rule again, applied to the subpicture language register.
    if (f_->hasDisc()) f_->machine().regs.sprm[kSprmSubpictureLanguage] = code;
    return S_OK;
}

// --- IDvdControl ------------------------------------------------------------------

STDMETHODIMP DvdControl1Object::QueryInterface(REFIID riid, void** ppv) { return f_->QueryInterface(riid, ppv); }
STDMETHODIMP_(ULONG) DvdControl1Object::AddRef() { return f_->AddRef(); }
STDMETHODIMP_(ULONG) DvdControl1Object::Release() { return f_->Release(); }

namespace {
template <typename F>
HRESULT v1(DvdNavigator* f, uint32_t operation, F&& run) {
    // IDvdControl calls take no flags and no command object, so they go through command with
    // DVD_CMD_FLAG_None and null.
    return command(f, DVD_CMD_FLAG_None, nullptr, operation, run);
}
}  // namespace

STDMETHODIMP DvdControl1Object::TitlePlay(ULONG title) {
    return v1(f_, kUopTitlePlay, [&](PlaybackMachine& m) { return m.playTitle(int(title)); });
}
STDMETHODIMP DvdControl1Object::ChapterPlay(ULONG title, ULONG chapter) {
    return v1(f_, kUopChapterPlay, [&](PlaybackMachine& m) { return m.playTitle(int(title), int(chapter)); });
}
STDMETHODIMP DvdControl1Object::TimePlay(ULONG title, ULONG time) {
    return v1(f_, kUopTitleOrTimePlay,
              [&](PlaybackMachine& m) { return m.playTitleAtTime(int(title), ticksFromDvdTimecode(time)); });
}
STDMETHODIMP DvdControl1Object::StopForResume() { return E_NOTIMPL; }
STDMETHODIMP DvdControl1Object::GoUp() {
    return v1(f_, kUopGoUp, [&](PlaybackMachine& m) { return m.returnFromSubmenu(); });
}
STDMETHODIMP DvdControl1Object::TimeSearch(ULONG time) {
    return v1(f_, kUopTimeOrChapterSearch,
              [&](PlaybackMachine& m) { return m.playAtTime(ticksFromDvdTimecode(time)); });
}
STDMETHODIMP DvdControl1Object::ChapterSearch(ULONG chapter) {
    return v1(f_, kUopTimeOrChapterSearch, [&](PlaybackMachine& m) { return m.playChapter(int(chapter)); });
}
STDMETHODIMP DvdControl1Object::PrevPGSearch() {
    return v1(f_, kUopPrevOrTopProgram, [&](PlaybackMachine& m) { return m.previousChapter(); });
}
STDMETHODIMP DvdControl1Object::TopPGSearch() {
    return v1(f_, kUopPrevOrTopProgram, [&](PlaybackMachine& m) { return m.replayChapter(); });
}
STDMETHODIMP DvdControl1Object::NextPGSearch() {
    return v1(f_, kUopNextProgram, [&](PlaybackMachine& m) { return m.nextChapter(); });
}
// The same path as PlayForwards, with no flags.
STDMETHODIMP DvdControl1Object::ForwardScan(double speed) { return forwards(f_, speed, DVD_CMD_FLAG_None); }
STDMETHODIMP DvdControl1Object::BackwardScan(double) { return E_NOTIMPL; }
STDMETHODIMP DvdControl1Object::MenuCall(DVD_MENU_ID id) {
    HRESULT hr = v1(f_, menuOperation(int(id)), [&](PlaybackMachine& m) { return m.showMenu(int(id)); });
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControl1Object::Resume() {
    return v1(f_, kUopResume, [&](PlaybackMachine& m) { return m.resume(); });
}
STDMETHODIMP DvdControl1Object::UpperButtonSelect() { return selectRelative(f_, 0); }
STDMETHODIMP DvdControl1Object::LowerButtonSelect() { return selectRelative(f_, 1); }
STDMETHODIMP DvdControl1Object::LeftButtonSelect() { return selectRelative(f_, 2); }
STDMETHODIMP DvdControl1Object::RightButtonSelect() { return selectRelative(f_, 3); }
STDMETHODIMP DvdControl1Object::ButtonActivate() { return activate(f_); }
STDMETHODIMP DvdControl1Object::ButtonSelectAndActivate(ULONG button) { return selectButton(f_, button, true); }
STDMETHODIMP DvdControl1Object::StillOff() {
    auto held = f_->lock();
    if (f_->hasDisc() && !f_->machine().allows(kUopStillOff)) return VFW_E_DVD_OPERATION_INHIBITED;
    f_->stillOff();
    return S_OK;
}
STDMETHODIMP DvdControl1Object::PauseOn() {
    auto held = f_->lock();
    if (f_->hasDisc() && !f_->machine().allows(kUopPauseOn)) return VFW_E_DVD_OPERATION_INHIBITED;
    f_->setPaused(true);
    return S_OK;
}
STDMETHODIMP DvdControl1Object::PauseOff() {
    auto held = f_->lock();
    // No prohibition applies to ending a pause.
    f_->setPaused(false);
    return S_OK;
}
STDMETHODIMP DvdControl1Object::MenuLanguageSelect(LCID language) {
    auto held = f_->lock();
    uint16_t code = languageFromLcid(language);
    if (!code) return E_INVALIDARG;
    f_->defaultMenuLanguage = language;
    if (f_->hasDisc()) f_->machine().regs.sprm[kSprmMenuLanguage] = code;
    return S_OK;
}
STDMETHODIMP DvdControl1Object::AudioStreamChange(ULONG audio) {
    HRESULT hr = v1(f_, kUopAudioStream, [&](PlaybackMachine& m) { return m.selectAudio(int(audio)); });
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControl1Object::SubpictureStreamChange(ULONG subpicture, WINBOOL enable) {
    // A stream number past the 32 streams keeps the stream and sets the
    // display only.
    HRESULT hr = v1(f_, kUopSubpictureStream, [&](PlaybackMachine& m) {
        // A stream under 32 that the machine refuses fails the whole call before the display is
        // changed.
        if (subpicture < 32 && !m.selectSubpicture(int(subpicture))) return false;
        m.setSubpictureShown(enable != FALSE);
        return true;
    });
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControl1Object::AngleChange(ULONG angle) {
    HRESULT hr = v1(f_, kUopAngle, [&](PlaybackMachine& m) { return m.selectAngle(int(angle)); });
    return hr == VFW_E_DVD_INVALIDDOMAIN ? E_INVALIDARG : hr;
}
STDMETHODIMP DvdControl1Object::ParentalLevelSelect(ULONG level) {
    if (level != 0xFFFFFFFF && (level < 1 || level > 8)) return E_INVALIDARG;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    // The same range and the 0xFFFFFFFF-to-15 rule as SelectParentalLevel.
    f_->machine().regs.sprm[kSprmParentalLevel] = uint16_t(level == 0xFFFFFFFF ? 15 : level);
    return S_OK;
}
STDMETHODIMP DvdControl1Object::ParentalCountrySelect(WORD country) {
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    // The WORD is stored as given, while SelectParentalCountry packs its two bytes high first.
    f_->machine().regs.sprm[kSprmCountry] = country;
    return S_OK;
}
STDMETHODIMP DvdControl1Object::KaraokeAudioPresentationModeChange(ULONG) { return E_NOTIMPL; }
STDMETHODIMP DvdControl1Object::VideoModePreferrence(ULONG) { return E_NOTIMPL; }
STDMETHODIMP DvdControl1Object::SetRoot(const WCHAR* path) { return setDirectory(f_, path); }
STDMETHODIMP DvdControl1Object::MouseActivate(POINT point) { return atPosition(f_, point, true); }
STDMETHODIMP DvdControl1Object::MouseSelect(POINT point) { return atPosition(f_, point, false); }
STDMETHODIMP DvdControl1Object::ChapterPlayAutoStop(ULONG, ULONG, ULONG) { return E_NOTIMPL; }
