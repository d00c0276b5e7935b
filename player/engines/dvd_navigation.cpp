// The DVD engine's own operations: titles, chapters, menus, streams,
// angles, parental level, languages, captions and the decoders' settings.
// Each prefers the navigator's version-2 interfaces. Without a graph the
// getters read 0 (or false) and the commands fail with E_UNEXPECTED.
#include "dvd_core/engine_rules.h"
#include "dvd_playback_engine_impl.h"

using namespace dvdcore;

namespace {
// Each version-2 command below that takes flags passes this one, so the call returns only after
// the navigator has carried the command out rather than when it was queued.
constexpr DWORD kBlock = DVD_CMD_FLAG_Block;
}  // namespace

int DvdPlaybackEngineImpl::getDvdDomain() {
    // Starts at 0 and is only overwritten by a successful read, so having no information interface
    // or a failed call both give 0.
    DVD_DOMAIN domain = DVD_DOMAIN(0);
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentDomain(&domain);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentDomain(&domain);
    return int(domain);
}

// Waits up to 10 ms or until input arrives, since zero handles are passed, then drains every
// queued message. The result is whether either control interface is still held after those
// messages ran.
bool DvdPlaybackEngineImpl::waitWithMessages() {
    // The window's messages go on while the navigator gets there; what they
    // do may close the disc, which ends the wait.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessage with PM_REMOVE has already taken WM_QUIT off the queue, so it is posted
            // again with the same exit code for the thread's own message loop to see.
            PostQuitMessage(int(message.wParam));
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Messages dispatched above may have closed the disc, so the interfaces are checked only after
    // dispatching.
    return dvdControl2_ || dvdControl_;
}

void DvdPlaybackEngineImpl::playMainTitle() {
    // A second request from the messages dispatched below waits for this one.
    if (inPlayMainTitle_ || (!dvdControl2_ && !dvdControl_)) return;
    // Set before the steps run so that a nested call, coming from a message dispatched in
    // waitWithMessages, returns at the guard above.
    inPlayMainTitle_ = true;
    addRef();  // a package may release the engine from a message
    playMainTitleSteps();
    inPlayMainTitle_ = false;
    release();
}

void DvdPlaybackEngineImpl::playMainTitleSteps() {
    // Supplies dvdcore::playMainTitleSteps with callbacks into this engine. It reads the domain
    // and current title, opens the root menu, starts mainTitle_, reads the tick count, and waits
    // while messages are still handled. The engine's own calls are reached only through these
    // callbacks.
    MainTitleNavigator navigator;
    navigator.domain = [this] { return getDvdDomain(); };
    navigator.showRootMenu = [this] {
        // Uses the blocking version-2 ShowMenu when it is held, else the first-version MenuCall,
        // and reports only success or failure.
        const HRESULT hr = dvdControl2_ ? dvdControl2_->ShowMenu(DVD_MENU_Root, kBlock, nullptr)
                                        : dvdControl_->MenuCall(DVD_MENU_Root);
        return SUCCEEDED(hr);
    };
    navigator.playMainTitle = [this] { playTitle(mainTitle_); };
    navigator.currentTitle = [this] { return uint32_t(getCurrentTitle()); };
    navigator.nowMs = [] { return uint32_t(GetTickCount()); };
    navigator.wait = [this] { return waitWithMessages(); };
    dvdcore::playMainTitleSteps(mainTitle_, navigator);
}

unsigned DvdPlaybackEngineImpl::getMainTitle() { return mainTitle_; }

unsigned DvdPlaybackEngineImpl::getCurrentTitle() {
    unsigned title = 0;
    // A failed or unavailable location leaves title at 0.
    currentLocation(&title, nullptr, nullptr);
    return title;
}

HRESULT DvdPlaybackEngineImpl::playTitle(unsigned title) {
    if (dvdControl2_) return dvdControl2_->PlayTitle(title, kBlock, nullptr);
    if (dvdControl_) return dvdControl_->TitlePlay(title);
    return E_UNEXPECTED;
}

unsigned DvdPlaybackEngineImpl::getTitleCount() { return titleCount_; }

unsigned DvdPlaybackEngineImpl::getCurrentChapter() {
    unsigned chapter = 0;
    currentLocation(nullptr, &chapter, nullptr);
    return chapter;
}

HRESULT DvdPlaybackEngineImpl::playChapter(unsigned chapter) {
    if (dvdControl2_) return dvdControl2_->PlayChapter(chapter, kBlock, nullptr);
    if (!dvdControl_) return E_UNEXPECTED;
    // The first-version ChapterPlay needs a title as well as a chapter, so the current title is
    // read first. E_FAIL is returned when the location cannot be read.
    unsigned title = 0;
    if (!currentLocation(&title, nullptr, nullptr)) return E_FAIL;
    return dvdControl_->ChapterPlay(title, chapter);
}

unsigned DvdPlaybackEngineImpl::getChapterCount(unsigned title) {
    // Stays 0 when no information interface is held or the read fails.
    ULONG count = 0;
    if (dvdInfo2_)
        dvdInfo2_->GetNumberOfChapters(title, &count);
    else if (dvdInfo_)
        dvdInfo_->GetNumberOfChapters(title, &count);
    return count;
}

HRESULT DvdPlaybackEngineImpl::playChapterInTitle(unsigned title, unsigned chapter) {
    if (dvdControl2_) return dvdControl2_->PlayChapterInTitle(title, chapter, kBlock, nullptr);
    if (dvdControl_) return dvdControl_->ChapterPlay(title, chapter);
    return E_UNEXPECTED;
}

bool DvdPlaybackEngineImpl::showMenu(DVD_MENU_ID menu) {
    HRESULT hr = E_UNEXPECTED;
    if (dvdControl2_)
        hr = dvdControl2_->ShowMenu(menu, kBlock, nullptr);
    else if (dvdControl_)
        hr = dvdControl_->MenuCall(menu);
    // state_ moves to DVD_STATE_MENU only when the command succeeded; with no control interface hr
    // stays E_UNEXPECTED and nothing changes.
    if (FAILED(hr)) return false;
    state_ = DVD_STATE_MENU;
    return true;
}

bool DvdPlaybackEngineImpl::canSelectSubpicture() { return getDvdDomain() != DOMAIN_FIRST_PLAY; }

bool DvdPlaybackEngineImpl::isSubpictureShown() {
    ULONG available = 0, current = 0;
    // Starts as TRUE so that a missing interface or a failed read reports the subpicture as not
    // shown.
    BOOL disabled = TRUE;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentSubpicture(&available, &current, &disabled);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentSubpicture(&available, &current, &disabled);
    return disabled == 0;
}

HRESULT DvdPlaybackEngineImpl::showSubpicture(unsigned char show) {
    if (dvdControl2_) return dvdControl2_->SetSubpictureState(show, kBlock, nullptr);
    if (dvdControl_) return dvdControl_->SubpictureStreamChange(32, show);
    return E_UNEXPECTED;
}

unsigned DvdPlaybackEngineImpl::getCurrentSubpicture() {
    ULONG available = 0, current = 0;
    BOOL disabled = FALSE;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentSubpicture(&available, &current, &disabled);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentSubpicture(&available, &current, &disabled);
    return current;
}

HRESULT DvdPlaybackEngineImpl::selectSubpicture(unsigned stream) {
    if (dvdControl2_) return dvdControl2_->SelectSubpictureStream(stream, kBlock, nullptr);
    // The first-version call sets the stream and the display together, so the current shown state
    // is passed along to keep a stream change from also toggling the display.
    if (dvdControl_) return dvdControl_->SubpictureStreamChange(stream, isSubpictureShown());
    return E_UNEXPECTED;
}

HRESULT DvdPlaybackEngineImpl::getSubpictureLanguage(unsigned stream, LCID* language) {
    if (dvdInfo2_) return dvdInfo2_->GetSubpictureLanguage(stream, language);
    if (dvdInfo_) return dvdInfo_->GetSubpictureLanguage(stream, language);
    return E_UNEXPECTED;
}

unsigned DvdPlaybackEngineImpl::getSubpictureCount() {
    ULONG available = 0, current = 0;
    BOOL disabled = FALSE;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentSubpicture(&available, &current, &disabled);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentSubpicture(&available, &current, &disabled);
    return available;
}

bool DvdPlaybackEngineImpl::canSelectAudio() { return getDvdDomain() != DOMAIN_FIRST_PLAY; }

unsigned DvdPlaybackEngineImpl::getCurrentAudio() {
    ULONG available = 0, current = 0;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentAudio(&available, &current);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentAudio(&available, &current);
    return current;
}

HRESULT DvdPlaybackEngineImpl::selectAudio(unsigned stream) {
    if (dvdControl2_) return dvdControl2_->SelectAudioStream(stream, kBlock, nullptr);
    if (dvdControl_) return dvdControl_->AudioStreamChange(stream);
    return E_UNEXPECTED;
}

HRESULT DvdPlaybackEngineImpl::getAudioLanguage(unsigned stream, LCID* language) {
    if (dvdInfo2_) return dvdInfo2_->GetAudioLanguage(stream, language);
    if (dvdInfo_) return dvdInfo_->GetAudioLanguage(stream, language);
    return E_UNEXPECTED;
}

unsigned DvdPlaybackEngineImpl::getAudioCount() {
    ULONG available = 0, current = 0;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentAudio(&available, &current);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentAudio(&available, &current);
    return available;
}

bool DvdPlaybackEngineImpl::canSelectAngle() { return getDvdDomain() != DOMAIN_FIRST_PLAY; }

unsigned DvdPlaybackEngineImpl::getCurrentAngle() {
    ULONG available = 0, current = 0;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentAngle(&available, &current);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentAngle(&available, &current);
    return current;
}

HRESULT DvdPlaybackEngineImpl::selectAngle(unsigned angle) {
    if (dvdControl2_) return dvdControl2_->SelectAngle(angle, kBlock, nullptr);
    if (dvdControl_) return dvdControl_->AngleChange(angle);
    return E_UNEXPECTED;
}

unsigned DvdPlaybackEngineImpl::getAngleCount() {
    ULONG available = 0, current = 0;
    if (dvdInfo2_)
        dvdInfo2_->GetCurrentAngle(&available, &current);
    else if (dvdInfo_)
        dvdInfo_->GetCurrentAngle(&available, &current);
    return available;
}

bool DvdPlaybackEngineImpl::isStopDomain() { return getDvdDomain() == DOMAIN_STOP; }

unsigned DvdPlaybackEngineImpl::getParentalLevel() {
    // Only the level is returned. The country code is read into a buffer of the shape each
    // interface version expects, two bytes for version 2 and a ULONG for the first version, and
    // then dropped.
    ULONG level = 0;
    if (dvdInfo2_) {
        BYTE country[2] = {};
        dvdInfo2_->GetPlayerParentalLevel(&level, country);
    } else if (dvdInfo_) {
        ULONG country = 0;
        dvdInfo_->GetPlayerParentalLevel(&level, &country);
    }
    return level;
}

HRESULT DvdPlaybackEngineImpl::selectParentalLevel(unsigned level) {
    if (dvdControl2_) return dvdControl2_->SelectParentalLevel(level);
    if (dvdControl_) return dvdControl_->ParentalLevelSelect(level);
    return E_UNEXPECTED;
}

// Both version-2 interfaces must be held; the operations that depend on this use dvdInfo2_ and
// dvdControl2_ without further checks.
bool DvdPlaybackEngineImpl::hasDvd2Interfaces() { return dvdInfo2_ && dvdControl2_; }

HRESULT DvdPlaybackEngineImpl::getDiscId(uint64_t* id) {
    if (!hasDvd2Interfaces()) return E_NOTIMPL;
    ULONGLONG value = 0;
    // A null path asks the navigator about the disc it is playing. *id is written only on success
    // and only when id is non-null.
    const HRESULT hr = dvdInfo2_->GetDiscID(nullptr, &value);
    if (id && SUCCEEDED(hr)) *id = value;
    return hr;
}

bool DvdPlaybackEngineImpl::readMenuLanguages() {
    // The languages are read only in the stop domain and only through version 2. Otherwise the
    // cached list is left untouched and false is returned.
    if (!hasDvd2Interfaces() || getDvdDomain() != DOMAIN_STOP) return false;
    ULONG count = 0;
    LCID languages[32] = {};
    // A failed read stores an empty list but still returns true below.
    if (FAILED(dvdInfo2_->GetMenuLanguages(languages, 32, &count))) count = 0;
    // Clamped to the 32 slots of menuLanguages_; a reported count of 40, for example, keeps the
    // first 32.
    menuLanguageCount_ = count < 32 ? count : 32;
    for (uint32_t i = 0; i < menuLanguageCount_; ++i) menuLanguages_[i] = languages[i];
    return true;
}

HRESULT DvdPlaybackEngineImpl::getDefaultMenuLanguage(LCID* language) {
    if (!hasDvd2Interfaces()) return E_NOTIMPL;
    return dvdInfo2_->GetDefaultMenuLanguage(language);
}

bool DvdPlaybackEngineImpl::selectDefaultMenuLanguage(LCID language) {
    if (!hasDvd2Interfaces()) return false;
    // The navigator's result is ignored, so true means only that the version-2 interfaces are
    // held.
    dvdControl2_->SelectDefaultMenuLanguage(language);
    return true;
}

bool DvdPlaybackEngineImpl::getMenuLanguage(unsigned index, LCID* language) {
    // Reads only the list cached by readMenuLanguages. An index at or beyond the cached count, or
    // beyond the array, fails without touching *language.
    if (index >= menuLanguageCount_ || index >= 32) return false;
    if (language) *language = menuLanguages_[index];
    return true;
}

unsigned DvdPlaybackEngineImpl::getMenuLanguageCount() { return menuLanguageCount_; }

bool DvdPlaybackEngineImpl::hasLine21Decoder() { return line21_ != nullptr; }

bool DvdPlaybackEngineImpl::areCaptionsOn() {
    if (!line21_) return false;
    // Starts as Off so that a failed read reports captions as off.
    AM_LINE21_CCSTATE state = AM_L21_CCSTATE_Off;
    line21_->GetServiceState(&state);
    return state == AM_L21_CCSTATE_On;
}

HRESULT DvdPlaybackEngineImpl::setCaptions(unsigned char on) {
    if (!videoDecoder_ || !line21_) return E_UNEXPECTED;
    videoDecoder_->enableClosedCaptions(on ? TRUE : FALSE);
    return line21_->SetServiceState(on ? AM_L21_CCSTATE_On : AM_L21_CCSTATE_Off);
}

int DvdPlaybackEngineImpl::getDeinterlaceMode() {
    LONG mode = 0;
    if (videoDecoder_) videoDecoder_->getDeinterlaceMode(&mode);
    return int(mode);
}

HRESULT DvdPlaybackEngineImpl::setDeinterlaceMode(int mode) {
    return videoDecoder_ ? videoDecoder_->setDeinterlaceMode(mode) : E_UNEXPECTED;
}

int DvdPlaybackEngineImpl::getFilmDetection() {
    LONG value = 0;
    if (videoDecoder_) videoDecoder_->getFilmDetection(&value);
    return int(value);
}

HRESULT DvdPlaybackEngineImpl::setFilmDetection(int value) {
    return videoDecoder_ ? videoDecoder_->setFilmDetection(value) : E_UNEXPECTED;
}

HRESULT DvdPlaybackEngineImpl::getAspectOverride(int* enabled, int* aspectX, int* aspectY) {
    if (!videoDecoder_) return E_UNEXPECTED;
    LONG e = 0, x = 0, y = 0;
    const HRESULT hr = videoDecoder_->getAspectOverride(&e, &x, &y);
    if (enabled) *enabled = int(e);
    if (aspectX) *aspectX = int(x);
    if (aspectY) *aspectY = int(y);
    return hr;
}

HRESULT DvdPlaybackEngineImpl::setAspectOverride(int enabled, int aspectX, int aspectY) {
    return videoDecoder_ ? videoDecoder_->setAspectOverride(enabled, aspectX, aspectY) : E_UNEXPECTED;
}

int64_t DvdPlaybackEngineImpl::getAudioDelay() {
    REFERENCE_TIME offset = 0;
    // The offset stays 0 without an audio decoder, so audioDelayFromOffset receives 0 in that
    // case.
    if (audioDecoder_) audioDecoder_->GetTimeOffset(&offset);
    return audioDelayFromOffset(offset);
}

HRESULT DvdPlaybackEngineImpl::setAudioDelay(int milliseconds) {
    return audioDecoder_ ? audioDecoder_->SetTimeOffset(audioOffsetFor(milliseconds)) : E_UNEXPECTED;
}

bool DvdPlaybackEngineImpl::takeChangedFlag() {
    // Reads and clears the flag in one step, so each setting of changed_ is reported to exactly
    // one caller.
    if (!changed_) return false;
    changed_ = false;
    return true;
}
