// IDvdInfo2 and IDvdInfo: what the navigator reports about the disc and
// the place it plays.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/dvd_navigator/core/languages.h"
#include "platform/dvd_navigator/core/parental.h"
#include "platform/dvd_navigator/core/saved_state.h"
#include "platform/dvd_navigator/dvd_interfaces.h"
#include "platform/dvd_navigator/dvd_state_object.h"
#include "platform/dvd_navigator/navigator_filter.h"

using namespace dvdnav;

namespace {

// Without a disc this reports DVD_DOMAIN_Stop whatever the machine holds. Otherwise the machine's
// domain is cast straight to DVD_DOMAIN, so the two enumerations must keep matching numeric
// values.
DVD_DOMAIN domainOf(DvdNavigator* f) { return f->hasDisc() ? DVD_DOMAIN(f->machine().domain()) : DVD_DOMAIN_Stop; }

// Converts 90 kHz ticks to hours, minutes, seconds and frames, with 25 frames per second for PAL
// and 30 otherwise. Example: 335,295,000 ticks gives s = 3725, which is 1:02:05, and the 45,000
// leftover ticks become frame 12 on PAL or 15 on NTSC. Hours are truncated to a BYTE.
DVD_HMSF_TIMECODE hmsf(uint64_t ticks, bool pal) {
    uint64_t s = ticks / 90000;
    return DVD_HMSF_TIMECODE{BYTE(s / 3600), BYTE(s / 60 % 60), BYTE(s % 60),
                             BYTE(ticks % 90000 * (pal ? 25 : 30) / 90000)};
}

// The outputs are zeroed before any check. So a missing disc or a screen with no buttons returns
// S_OK with count 0 and current 0, not an error as in the angle and audio helpers.
HRESULT currentButton(DvdNavigator* f, ULONG* count, ULONG* current) {
    if (!count || !current) return E_POINTER;
    auto held = f->lock();
    *count = 0;
    *current = 0;
    if (!f->hasDisc() || !f->machine().hasButtons()) return S_OK;
    *count = f->machine().highlight().buttonCount;
    *current = ULONG(f->machine().selectedButton());
    return S_OK;
}

// On a missing disc this returns VFW_E_DVD_INVALIDDOMAIN and leaves both outputs untouched.
HRESULT currentAngle(DvdNavigator* f, ULONG* count, ULONG* current) {
    if (!count || !current) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    *count = ULONG(f->machine().angleCount());
    *current = ULONG(f->machine().angle());
    return S_OK;
}

// Audio counterpart of currentAngle, with the same checks and the same untouched outputs on error.
HRESULT currentAudio(DvdNavigator* f, ULONG* count, ULONG* current) {
    if (!count || !current) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    *count = ULONG(f->machine().audioCount());
    *current = ULONG(f->machine().audioStream());
    return S_OK;
}

// The disabled flag is the inverse of the machine's subpictureShown, so a hidden but selected
// stream still reports its number in current.
HRESULT currentSubpicture(DvdNavigator* f, ULONG* count, ULONG* current, WINBOOL* disabled) {
    if (!count || !current || !disabled) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    *count = ULONG(f->machine().subpictureCount());
    *current = ULONG(f->machine().subpictureStream());
    *disabled = f->machine().subpictureShown() ? FALSE : TRUE;
    return S_OK;
}

// Stream is a zero-based index into the current stream attributes. A language is converted only
// when languageType is 1; any other type yields LCID 0. The audio flag picks between the audio and
// subpicture tables.
HRESULT streamLanguage(DvdNavigator* f, ULONG stream, LCID* language, bool audio) {
    if (!language) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    const StreamAttributes* s = f->machine().streams();
    // The machine can have a disc but no stream attributes, and that case is treated as a domain
    // error, not a bad argument.
    if (!s) return VFW_E_DVD_INVALIDDOMAIN;
    if (audio) {
        if (stream >= s->audio.size()) return E_INVALIDARG;
        *language = s->audio[stream].languageType == 1 ? lcidFromLanguage(s->audio[stream].language) : 0;
    } else {
        if (stream >= s->subpicture.size()) return E_INVALIDARG;
        *language = s->subpicture[stream].languageType == 1 ? lcidFromLanguage(s->subpicture[stream].language) : 0;
    }
    return S_OK;
}

// Everything comes from the VMG read at open. A side value of 1 maps to side B and every other
// value to side A.
HRESULT volumeInfo(DvdNavigator* f, ULONG* volumes, ULONG* current, DVD_DISC_SIDE* side, ULONG* titles) {
    if (!volumes || !current || !side || !titles) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    const VmgInfo& v = f->disc().vmg;
    *volumes = v.volumes;
    *current = v.volume;
    *side = v.side == 1 ? DVD_SIDE_B : DVD_SIDE_A;
    *titles = ULONG(v.titles.size());
    return S_OK;
}

// Titles are 1-based, so 0 and anything past the title count give E_INVALIDARG before the title
// vector is indexed.
HRESULT chapters(DvdNavigator* f, ULONG title, ULONG* count) {
    if (!count) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    const VmgInfo& v = f->disc().vmg;
    if (title < 1 || title > v.titles.size()) return E_INVALIDARG;
    *count = v.titles[title - 1].chapters;
    return S_OK;
}

HRESULT titleParentalLevels(DvdNavigator* f, ULONG title, ULONG* levels) {
    if (!levels) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    const VmgInfo& v = f->disc().vmg;
    if (title < 1 || title > v.titles.size()) return E_INVALIDARG;
    // titleLevels returns a mask where bit n set means level n is playable; bit 0 is ignored. Each
    // set bit n is moved to DVD_PARENTAL_LEVEL_1 shifted left by n-1. For example, levels 1 and 3
    // become DVD_PARENTAL_LEVEL_1 and DVD_PARENTAL_LEVEL_1 << 2. This relies on the
    // DVD_PARENTAL_LEVEL flags sitting in consecutive bits.
    uint32_t playable = titleLevels(v, int(title), f->machine().regs.sprm[kSprmCountry]);
    ULONG out = 0;
    for (int level = 1; level <= 8; ++level)
        if (playable & (1u << level)) out |= ULONG(DVD_PARENTAL_LEVEL_1) << (level - 1);
    *levels = out;
    return S_OK;
}

HRESULT registers(DvdNavigator* f, DVD_REGISTER* out, int count, bool system) {
    if (!out) return E_POINTER;
    auto held = f->lock();
    if (!f->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    // Copies count entries into out, so the caller must pass the true array length. System
    // registers are read raw from sprm. General registers go through readGprm, not the raw array.
    for (int i = 0; i < count; ++i) out[i] = system ? f->machine().regs.sprm[i] : f->machine().regs.readGprm(i);
    return S_OK;
}

}  // namespace

// --- IDvdInfo2 -------------------------------------------------------------------

STDMETHODIMP DvdInfoObject::QueryInterface(REFIID riid, void** ppv) { return f_->QueryInterface(riid, ppv); }
// Reference counting and QueryInterface both forward to the filter, so this object lives exactly
// as long as the filter does.
STDMETHODIMP_(ULONG) DvdInfoObject::AddRef() { return f_->AddRef(); }
STDMETHODIMP_(ULONG) DvdInfoObject::Release() { return f_->Release(); }

STDMETHODIMP DvdInfoObject::GetCurrentDomain(DVD_DOMAIN* domain) {
    if (!domain) return E_POINTER;
    auto held = f_->lock();
    *domain = domainOf(f_);
    return S_OK;
}

// Only the Title domain has a location. The chapter and time come from the filter's shown* values,
// which follow the picture on screen, not from the machine's read position.
STDMETHODIMP DvdInfoObject::GetCurrentLocation(DVD_PLAYBACK_LOCATION2* location) {
    if (!location) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc() || f_->machine().domain() != Domain::Title) return VFW_E_DVD_INVALIDDOMAIN;
    PlaybackMachine& m = f_->machine();
    location->TitleNum = ULONG(m.currentTitle());
    location->ChapterNum = ULONG(f_->shownChapter());
    location->TimeCode = hmsf(f_->shownTitleTicks(), m.pal());
    location->TimeCodeFlags = m.pal() ? DVD_TC_FLAG_25fps : DVD_TC_FLAG_30fps;
    return S_OK;
}

// The total is the machine's chainTicks in the same HMSF form as the location. Unlike time, flags
// is optional.
STDMETHODIMP DvdInfoObject::GetTotalTitleTime(DVD_HMSF_TIMECODE* time, ULONG* flags) {
    if (!time) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc() || f_->machine().domain() != Domain::Title) return VFW_E_DVD_INVALIDDOMAIN;
    PlaybackMachine& m = f_->machine();
    *time = hmsf(m.chainTicks(), m.pal());
    if (flags) *flags = m.pal() ? DVD_TC_FLAG_25fps : DVD_TC_FLAG_30fps;
    return S_OK;
}

STDMETHODIMP DvdInfoObject::GetCurrentButton(ULONG* count, ULONG* current) { return currentButton(f_, count, current); }
STDMETHODIMP DvdInfoObject::GetCurrentAngle(ULONG* count, ULONG* current) { return currentAngle(f_, count, current); }
STDMETHODIMP DvdInfoObject::GetCurrentAudio(ULONG* count, ULONG* current) { return currentAudio(f_, count, current); }
STDMETHODIMP DvdInfoObject::GetCurrentSubpicture(ULONG* count, ULONG* current, WINBOOL* disabled) {
    return currentSubpicture(f_, count, current, disabled);
}
// Without a disc this reports 0, meaning no operation is prohibited.
STDMETHODIMP DvdInfoObject::GetCurrentUOPS(ULONG* uops) {
    if (!uops) return E_POINTER;
    auto held = f_->lock();
    *uops = f_->hasDisc() ? f_->machine().prohibitedOperations() : 0;
    return S_OK;
}
// SPRMARRAY and GPRMARRAY are arrays, so *regs decays to the first element. The counts 24 and 16
// passed here bound the copy in registers.
STDMETHODIMP DvdInfoObject::GetAllSPRMs(SPRMARRAY* regs) { return registers(f_, *regs, 24, true); }
STDMETHODIMP DvdInfoObject::GetAllGPRMs(GPRMARRAY* regs) { return registers(f_, *regs, 16, false); }
STDMETHODIMP DvdInfoObject::GetAudioLanguage(ULONG stream, LCID* language) {
    return streamLanguage(f_, stream, language, true);
}
STDMETHODIMP DvdInfoObject::GetSubpictureLanguage(ULONG stream, LCID* language) {
    return streamLanguage(f_, stream, language, false);
}
STDMETHODIMP DvdInfoObject::GetTitleAttributes(ULONG, DVD_MenuAttributes*, DVD_TitleAttributes*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetVMGAttributes(DVD_MenuAttributes*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetCurrentVideoAttributes(DVD_VideoAttributes*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetAudioAttributes(ULONG, DVD_AudioAttributes*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetKaraokeAttributes(ULONG, DVD_KaraokeAttributes*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetSubpictureAttributes(ULONG, DVD_SubpictureAttributes*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetDVDVolumeInfo(ULONG* volumes, ULONG* current, DVD_DISC_SIDE* side, ULONG* titles) {
    return volumeInfo(f_, volumes, current, side, titles);
}
STDMETHODIMP DvdInfoObject::GetDVDTextNumberOfLanguages(ULONG*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetDVDTextLanguageInfo(ULONG, ULONG*, LCID*, enum DVD_TextCharSet*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfoObject::GetDVDTextStringAsNative(ULONG, ULONG, BYTE*, ULONG, ULONG*, enum DVD_TextStringType*) {
    return E_NOTIMPL;
}
STDMETHODIMP DvdInfoObject::GetDVDTextStringAsUnicode(ULONG, ULONG, WCHAR*, ULONG, ULONG*, enum DVD_TextStringType*) {
    return E_NOTIMPL;
}
// A stored level outside 1..8 is reported as 0xFFFFFFFF. The 16-bit country register is split high
// byte first: 0x5553 gives country[0] = 0x55 and country[1] = 0x53. Country is optional.
STDMETHODIMP DvdInfoObject::GetPlayerParentalLevel(ULONG* level, BYTE country[2]) {
    if (!level) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    uint16_t l = f_->machine().regs.sprm[kSprmParentalLevel];
    *level = l >= 1 && l <= 8 ? l : 0xFFFFFFFF;
    if (country) {
        uint16_t c = f_->machine().regs.sprm[kSprmCountry];
        country[0] = BYTE(c >> 8);
        country[1] = BYTE(c);
    }
    return S_OK;
}
STDMETHODIMP DvdInfoObject::GetNumberOfChapters(ULONG title, ULONG* count) { return chapters(f_, title, count); }
STDMETHODIMP DvdInfoObject::GetTitleParentalLevels(ULONG title, ULONG* levels) {
    return titleParentalLevels(f_, title, levels);
}
// The needed size counts the terminator and is given in WCHARs. It is stored even when path is
// null, so a first call with a null path sizes the buffer. Example: a 10-character directory needs
// 11, and a size of 10 gets E_INVALIDARG. No disc is required.
STDMETHODIMP DvdInfoObject::GetDVDDirectory(WCHAR* path, ULONG size, ULONG* returned) {
    auto held = f_->lock();
    ULONG need = ULONG(f_->directory.size() + 1);
    if (returned) *returned = need;
    if (!path) return S_OK;
    if (size < need) return E_INVALIDARG;
    std::memcpy(path, f_->directory.c_str(), need * sizeof(WCHAR));
    return S_OK;
}
// A stream is enabled when bit 15 of its PGC audio-control word is set, and only eight entries
// exist. With no disc or no current PGC this reports E_INVALIDARG, not a domain error.
STDMETHODIMP DvdInfoObject::IsAudioStreamEnabled(ULONG stream, WINBOOL* enabled) {
    if (!enabled) return E_POINTER;
    auto held = f_->lock();
    const Pgc* p = f_->hasDisc() ? f_->machine().pgc() : nullptr;
    if (!p || stream >= 8) return E_INVALIDARG;
    *enabled = (p->audioControl[stream] & 0x8000) ? TRUE : FALSE;
    return S_OK;
}
// With a path, this opens a separate Disc and reads its ID without touching the navigator's disc
// or taking its lock. Without a path, it reports the loaded disc.
STDMETHODIMP DvdInfoObject::GetDiscID(const WCHAR* path, ULONGLONG* id) {
    if (!id) return E_POINTER;
    if (path) {
        // The first call measures the ANSI length including the terminator. resize then trims the
        // string at the first NUL, so the opened path never carries the terminator. A failed
        // conversion leaves n at 0 and narrow empty.
        int n = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
        std::string narrow(n > 0 ? size_t(n) : 1, '\0');
        if (n > 0) WideCharToMultiByte(CP_ACP, 0, path, -1, narrow.data(), n, nullptr, nullptr);
        narrow.resize(std::strlen(narrow.c_str()));
        Disc other;
        if (other.open(narrow) != DiscError::None) return E_FAIL;
        *id = other.discId;
        return S_OK;
    }
    auto held = f_->lock();
    if (!f_->hasDisc()) return E_FAIL;
    *id = f_->disc().discId;
    return S_OK;
}
STDMETHODIMP DvdInfoObject::GetState(IDvdState** state) {
    if (!state) return E_POINTER;
    *state = nullptr;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    PlaybackMachine& m = f_->machine();
    // Stop and FirstPlay have no resumable place, so only the menu and title domains produce a
    // state.
    if (m.domain() == Domain::Stop || m.domain() == Domain::FirstPlay) return VFW_E_DVD_INVALIDDOMAIN;
    // The place on screen, not the reader's, which runs up to a second ahead.
    SavedState s{f_->disc().discId, m.currentTitle(), f_->shownChapter(), f_->shownTitleTicks(), f_->shownSnapshot()};
    uint16_t level = m.regs.sprm[kSprmParentalLevel];
    // The parental level is normalized exactly as in GetPlayerParentalLevel. The temporary
    // reference keeps the new object alive across the query. After the release, the reference
    // handed out by the query is what keeps it.
    auto* object = new DvdStateObject(nullptr, encodeState(s), s.discId, level >= 1 && level <= 8 ? level : 0xFFFFFFFF);
    object->NonDelegatingAddRef();
    HRESULT hr = object->NonDelegatingQueryInterface(IID_IDvdState, reinterpret_cast<void**>(state));
    object->NonDelegatingRelease();
    return hr;
}
// Collects the VMG menu languages and then those of each usable title set. Duplicates and zero
// LCIDs are dropped, and first-seen order is kept. With a null array the total count is returned.
// Otherwise at most count entries are copied and the copied number is returned. For example, 3
// found with count 2 returns 2, and truncation is not signalled.
STDMETHODIMP DvdInfoObject::GetMenuLanguages(LCID* languages, ULONG count, ULONG* returned) {
    if (!returned) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    std::vector<LCID> found;
    auto add = [&](uint16_t code) {
        LCID l = lcidFromLanguage(code);
        if (l && std::find(found.begin(), found.end(), l) == found.end()) found.push_back(l);
    };
    for (const auto& u : f_->disc().vmg.menus) add(u.language);
    // usable runs in parallel with titleSets, so a title set marked unusable adds no languages.
    for (size_t i = 0; i < f_->disc().titleSets.size(); ++i)
        if (f_->disc().usable[i])
            for (const auto& u : f_->disc().titleSets[i].menus) add(u.language);
    ULONG n = ULONG(found.size());
    if (languages) {
        n = std::min(n, count);
        for (ULONG i = 0; i < n; ++i) languages[i] = found[i];
    }
    *returned = n;
    return S_OK;
}
STDMETHODIMP DvdInfoObject::GetButtonAtPosition(POINT point, ULONG* button) {
    if (!button) return E_POINTER;
    auto held = f_->lock();
    // buttonAt returns a 1-based button number, or 0 for none. Both no disc and no button under
    // the point give VFW_E_DVD_NO_BUTTON.
    int b = f_->hasDisc() ? f_->machine().buttonAt(point.x, point.y) : 0;
    if (!b) return VFW_E_DVD_NO_BUTTON;
    *button = ULONG(b);
    return S_OK;
}
STDMETHODIMP DvdInfoObject::GetCmdFromEvent(LONG_PTR, IDvdCmd**) { return E_NOTIMPL; }
// The default languages are filter fields, so these three getters answer even with no disc.
STDMETHODIMP DvdInfoObject::GetDefaultMenuLanguage(LCID* language) {
    if (!language) return E_POINTER;
    auto held = f_->lock();
    *language = f_->defaultMenuLanguage;
    return S_OK;
}
// The extension is always reported as not specified, whatever was selected.
STDMETHODIMP DvdInfoObject::GetDefaultAudioLanguage(LCID* language, DVD_AUDIO_LANG_EXT* extension) {
    if (!language || !extension) return E_POINTER;
    auto held = f_->lock();
    *language = f_->defaultAudioLanguage;
    *extension = DVD_AUD_EXT_NotSpecified;
    return S_OK;
}
STDMETHODIMP DvdInfoObject::GetDefaultSubpictureLanguage(LCID* language, DVD_SUBPICTURE_LANG_EXT* extension) {
    if (!language || !extension) return E_POINTER;
    auto held = f_->lock();
    *language = f_->defaultSubpictureLanguage;
    *extension = DVD_SP_EXT_NotSpecified;
    return S_OK;
}
STDMETHODIMP DvdInfoObject::GetDecoderCaps(DVD_DECODER_CAPS*) { return E_NOTIMPL; }
// Button numbers are 1-based and checked against the highlight's buttonCount before buttons[button
// - 1] is read.
STDMETHODIMP DvdInfoObject::GetButtonRect(ULONG button, RECT* rect) {
    if (!rect) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc() || !f_->machine().hasButtons() || button < 1 || button > f_->machine().highlight().buttonCount)
        return VFW_E_DVD_NO_BUTTON;
    const ButtonInfo& b = f_->machine().highlight().buttons[button - 1];
    *rect = RECT{b.x0, b.y0, b.x1, b.y1};
    return S_OK;
}
// Subpicture control has 32 entries, and bit 31 marks a stream as enabled. Missing data is handled
// as in IsAudioStreamEnabled.
STDMETHODIMP DvdInfoObject::IsSubpictureStreamEnabled(ULONG stream, WINBOOL* enabled) {
    if (!enabled) return E_POINTER;
    auto held = f_->lock();
    const Pgc* p = f_->hasDisc() ? f_->machine().pgc() : nullptr;
    if (!p || stream >= 32) return E_INVALIDARG;
    *enabled = (p->subpictureControl[stream] & 0x80000000u) ? TRUE : FALSE;
    return S_OK;
}

// --- IDvdInfo ---------------------------------------------------------------------

STDMETHODIMP DvdInfo1Object::QueryInterface(REFIID riid, void** ppv) { return f_->QueryInterface(riid, ppv); }
// The first-version object shares the filter's reference count in the same way as DvdInfoObject.
STDMETHODIMP_(ULONG) DvdInfo1Object::AddRef() { return f_->AddRef(); }
STDMETHODIMP_(ULONG) DvdInfo1Object::Release() { return f_->Release(); }

STDMETHODIMP DvdInfo1Object::GetCurrentDomain(DVD_DOMAIN* domain) {
    if (!domain) return E_POINTER;
    auto held = f_->lock();
    *domain = domainOf(f_);
    return S_OK;
}
// Has the same Title-domain rule and shown* sources as the IDvdInfo2 version. The time is packed
// into a single ULONG time code, and there is no frame-rate flag to fill.
STDMETHODIMP DvdInfo1Object::GetCurrentLocation(DVD_PLAYBACK_LOCATION* location) {
    if (!location) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc() || f_->machine().domain() != Domain::Title) return VFW_E_DVD_INVALIDDOMAIN;
    PlaybackMachine& m = f_->machine();
    location->TitleNum = ULONG(m.currentTitle());
    location->ChapterNum = ULONG(f_->shownChapter());
    location->TimeCode = dvdTimecodeFromTicks(f_->shownTitleTicks(), m.pal());
    return S_OK;
}
// The total time uses the same packed ULONG form as the location.
STDMETHODIMP DvdInfo1Object::GetTotalTitleTime(ULONG* time) {
    if (!time) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc() || f_->machine().domain() != Domain::Title) return VFW_E_DVD_INVALIDDOMAIN;
    *time = dvdTimecodeFromTicks(f_->machine().chainTicks(), f_->machine().pal());
    return S_OK;
}
STDMETHODIMP DvdInfo1Object::GetCurrentButton(ULONG* count, ULONG* current) {
    return currentButton(f_, count, current);
}
STDMETHODIMP DvdInfo1Object::GetCurrentAngle(ULONG* count, ULONG* current) { return currentAngle(f_, count, current); }
STDMETHODIMP DvdInfo1Object::GetCurrentAudio(ULONG* count, ULONG* current) { return currentAudio(f_, count, current); }
STDMETHODIMP DvdInfo1Object::GetCurrentSubpicture(ULONG* count, ULONG* current, WINBOOL* disabled) {
    return currentSubpicture(f_, count, current, disabled);
}
// Reports the same prohibited-operation bits as IDvdInfo2's GetCurrentUOPS, or 0 without a disc.
STDMETHODIMP DvdInfo1Object::GetCurrentUOPS(VALID_UOP_SOMTHING_OR_OTHER* uops) {
    if (!uops) return E_POINTER;
    auto held = f_->lock();
    *uops = f_->hasDisc() ? f_->machine().prohibitedOperations() : 0;
    return S_OK;
}
STDMETHODIMP DvdInfo1Object::GetAllSPRMs(SPRMARRAY* regs) { return registers(f_, *regs, 24, true); }
STDMETHODIMP DvdInfo1Object::GetAllGPRMs(GPRMARRAY* regs) { return registers(f_, *regs, 16, false); }
STDMETHODIMP DvdInfo1Object::GetAudioLanguage(ULONG stream, LCID* language) {
    return streamLanguage(f_, stream, language, true);
}
STDMETHODIMP DvdInfo1Object::GetSubpictureLanguage(ULONG stream, LCID* language) {
    return streamLanguage(f_, stream, language, false);
}
STDMETHODIMP DvdInfo1Object::GetTitleAttributes(ULONG, DVD_ATR*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfo1Object::GetVMGAttributes(DVD_ATR*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfo1Object::GetCurrentVideoAttributes(DVD_VideoATR*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfo1Object::GetCurrentAudioAttributes(DVD_AudioATR*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfo1Object::GetCurrentSubpictureAttributes(DVD_SubpictureATR*) { return E_NOTIMPL; }
STDMETHODIMP DvdInfo1Object::GetCurrentVolumeInfo(ULONG* volumes, ULONG* current, DVD_DISC_SIDE* side, ULONG* titles) {
    return volumeInfo(f_, volumes, current, side, titles);
}
STDMETHODIMP DvdInfo1Object::GetDVDTextInfo(BYTE*, ULONG, ULONG*) { return E_NOTIMPL; }
// Unlike IDvdInfo2, the country register is returned whole as one 16-bit value, not split into two
// bytes.
STDMETHODIMP DvdInfo1Object::GetPlayerParentalLevel(ULONG* level, ULONG* country) {
    if (!level) return E_POINTER;
    auto held = f_->lock();
    if (!f_->hasDisc()) return VFW_E_DVD_INVALIDDOMAIN;
    uint16_t l = f_->machine().regs.sprm[kSprmParentalLevel];
    *level = l >= 1 && l <= 8 ? l : 0xFFFFFFFF;
    if (country) *country = f_->machine().regs.sprm[kSprmCountry];
    return S_OK;
}
STDMETHODIMP DvdInfo1Object::GetNumberOfChapters(ULONG title, ULONG* count) { return chapters(f_, title, count); }
STDMETHODIMP DvdInfo1Object::GetTitleParentalLevels(ULONG title, ULONG* levels) {
    return titleParentalLevels(f_, title, levels);
}
// n is the ANSI byte count including the terminator, and 0 if the conversion fails. It is stored
// before path is checked, so a null path works as a size query. A failed conversion or a buffer
// smaller than n gives E_INVALIDARG.
STDMETHODIMP DvdInfo1Object::GetRoot(char* path, ULONG size, ULONG* returned) {
    auto held = f_->lock();
    int n = WideCharToMultiByte(CP_ACP, 0, f_->directory.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (returned) *returned = ULONG(n);
    if (!path) return S_OK;
    if (n <= 0 || size < ULONG(n)) return E_INVALIDARG;
    WideCharToMultiByte(CP_ACP, 0, f_->directory.c_str(), -1, path, int(size), nullptr, nullptr);
    return S_OK;
}
