// The DVD control and information interfaces of the navigator, each an
// object of its own inside the filter (their IUnknown is the filter's).
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>

// Only a pointer to the filter is needed here, so a forward declaration is enough.
class DvdNavigator;

// The first-version time code (DVD_TIMECODE: BCD digits, hours units in the
// low bits) of a time in 90 kHz ticks, and back to seconds.
uint32_t dvdTimecodeFromTicks(uint64_t ticks, bool pal);
uint64_t ticksFromDvdTimecode(uint32_t code);

// Implements IDvdControl2 for the filter. The only field is the filter pointer, so all playback
// state lives in the filter, not here.
class DvdControlObject : public IDvdControl2 {
public:
    // Stores the pointer without taking a reference, so the filter must outlive this object.
    explicit DvdControlObject(DvdNavigator* filter) : f_(filter) {}
    virtual ~DvdControlObject() = default;
    // The IUnknown methods are overridden so that callers reach the filter's own identity and
    // reference count.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Methods taking DWORD flags and an IDvdCmd** follow IDvdControl2's command pattern, in which
    // the caller may ask for a command object to track completion. The remaining methods take no
    // command object.
    STDMETHODIMP PlayTitle(ULONG title, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayChapterInTitle(ULONG title, ULONG chapter, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayAtTimeInTitle(ULONG title, DVD_HMSF_TIMECODE* time, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP ReturnFromSubmenu(DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayAtTime(DVD_HMSF_TIMECODE* time, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayChapter(ULONG chapter, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayPrevChapter(DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP ReplayChapter(DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayNextChapter(DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayForwards(double speed, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayBackwards(double speed, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP ShowMenu(DVD_MENU_ID id, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP Resume(DWORD flags, IDvdCmd** cmd) override;
    // Moves the selection relative to the current button. The current button number is what
    // GetCurrentButton reports.
    STDMETHODIMP SelectRelativeButton(DVD_RELATIVE_BUTTON button) override;
    STDMETHODIMP ActivateButton() override;
    STDMETHODIMP SelectButton(ULONG button) override;
    STDMETHODIMP SelectAndActivateButton(ULONG button) override;
    STDMETHODIMP StillOff() override;
    STDMETHODIMP Pause(WINBOOL enable) override;
    STDMETHODIMP SelectAudioStream(ULONG stream, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP SelectSubpictureStream(ULONG stream, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP SetSubpictureState(WINBOOL enable, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP SelectAngle(ULONG angle, DWORD flags, IDvdCmd** cmd) override;
    // The parental level and country set here live in the SPRMs that GetPlayerParentalLevel reads
    // back.
    STDMETHODIMP SelectParentalLevel(ULONG level) override;
    STDMETHODIMP SelectParentalCountry(BYTE country[2]) override;
    STDMETHODIMP SelectKaraokeAudioPresentationMode(ULONG mode) override;
    STDMETHODIMP SelectVideoModePreference(ULONG mode) override;
    // The info objects' GetDVDDirectory and GetRoot both report the filter's directory field.
    STDMETHODIMP SetDVDDirectory(const WCHAR* path) override;
    STDMETHODIMP ActivateAtPosition(POINT point) override;
    STDMETHODIMP SelectAtPosition(POINT point) override;
    STDMETHODIMP PlayChaptersAutoStop(ULONG title, ULONG chapter, ULONG count, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP AcceptParentalLevelChange(WINBOOL accept) override;
    STDMETHODIMP SetOption(DVD_OPTION_FLAG flag, WINBOOL option) override;
    // Accepts an IDvdState such as the one GetState builds from the picture on screen.
    STDMETHODIMP SetState(IDvdState* state, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP PlayPeriodInTitleAutoStop(ULONG title, DVD_HMSF_TIMECODE* start, DVD_HMSF_TIMECODE* end, DWORD flags,
                                           IDvdCmd** cmd) override;
    // Writes one general register, and GetAllGPRMs reads all sixteen back through readGprm.
    STDMETHODIMP SetGPRM(ULONG index, WORD value, DWORD flags, IDvdCmd** cmd) override;
    STDMETHODIMP SelectDefaultMenuLanguage(LCID language) override;
    STDMETHODIMP SelectDefaultAudioLanguage(LCID language, DVD_AUDIO_LANG_EXT extension) override;
    STDMETHODIMP SelectDefaultSubpictureLanguage(LCID language, DVD_SUBPICTURE_LANG_EXT extension) override;

private:
    // The owning filter. It is never null after construction, since every method dereferences it
    // without a check.
    DvdNavigator* f_;
};

// Implements IDvdInfo2 for the filter. Each query that touches the navigator holds the filter's
// lock while it reads, and several attribute and text queries return E_NOTIMPL.
class DvdInfoObject : public IDvdInfo2 {
public:
    // Like the control object, this keeps a bare pointer and takes no reference of its own.
    explicit DvdInfoObject(DvdNavigator* filter) : f_(filter) {}
    virtual ~DvdInfoObject() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetCurrentDomain(DVD_DOMAIN* domain) override;
    STDMETHODIMP GetCurrentLocation(DVD_PLAYBACK_LOCATION2* location) override;
    STDMETHODIMP GetTotalTitleTime(DVD_HMSF_TIMECODE* time, ULONG* flags) override;
    STDMETHODIMP GetCurrentButton(ULONG* count, ULONG* current) override;
    STDMETHODIMP GetCurrentAngle(ULONG* count, ULONG* current) override;
    STDMETHODIMP GetCurrentAudio(ULONG* count, ULONG* current) override;
    STDMETHODIMP GetCurrentSubpicture(ULONG* count, ULONG* current, WINBOOL* disabled) override;
    STDMETHODIMP GetCurrentUOPS(ULONG* uops) override;
    // SPRMARRAY holds 24 registers and GPRMARRAY holds 16, and the implementations copy exactly
    // those counts.
    STDMETHODIMP GetAllSPRMs(SPRMARRAY* regs) override;
    STDMETHODIMP GetAllGPRMs(GPRMARRAY* regs) override;
    STDMETHODIMP GetAudioLanguage(ULONG stream, LCID* language) override;
    STDMETHODIMP GetSubpictureLanguage(ULONG stream, LCID* language) override;
    STDMETHODIMP GetTitleAttributes(ULONG index, DVD_MenuAttributes* menu, DVD_TitleAttributes* title) override;
    STDMETHODIMP GetVMGAttributes(DVD_MenuAttributes* attr) override;
    STDMETHODIMP GetCurrentVideoAttributes(DVD_VideoAttributes* attr) override;
    STDMETHODIMP GetAudioAttributes(ULONG stream, DVD_AudioAttributes* attr) override;
    STDMETHODIMP GetKaraokeAttributes(ULONG stream, DVD_KaraokeAttributes* attr) override;
    STDMETHODIMP GetSubpictureAttributes(ULONG stream, DVD_SubpictureAttributes* attr) override;
    STDMETHODIMP GetDVDVolumeInfo(ULONG* volumes, ULONG* current, DVD_DISC_SIDE* side, ULONG* titles) override;
    STDMETHODIMP GetDVDTextNumberOfLanguages(ULONG* count) override;
    STDMETHODIMP GetDVDTextLanguageInfo(ULONG index, ULONG* strings, LCID* language,
                                        enum DVD_TextCharSet* charset) override;
    STDMETHODIMP GetDVDTextStringAsNative(ULONG lang, ULONG index, BYTE* text, ULONG size, ULONG* returned,
                                          enum DVD_TextStringType* type) override;
    STDMETHODIMP GetDVDTextStringAsUnicode(ULONG lang, ULONG index, WCHAR* text, ULONG size, ULONG* returned,
                                           enum DVD_TextStringType* type) override;
    // The country array decays to a pointer that may be null. The high byte of the register goes
    // to country[0].
    STDMETHODIMP GetPlayerParentalLevel(ULONG* level, BYTE country[2]) override;
    STDMETHODIMP GetNumberOfChapters(ULONG title, ULONG* count) override;
    STDMETHODIMP GetTitleParentalLevels(ULONG title, ULONG* levels) override;
    // With a null path, only the needed length is reported.
    STDMETHODIMP GetDVDDirectory(WCHAR* path, ULONG size, ULONG* returned) override;
    STDMETHODIMP IsAudioStreamEnabled(ULONG stream, WINBOOL* enabled) override;
    // A null path asks for the ID of the loaded disc. Any other path opens that disc on its own.
    STDMETHODIMP GetDiscID(const WCHAR* path, ULONGLONG* id) override;
    // Fails outside the title and menu domains, and otherwise returns a new state object with one
    // reference for the caller.
    STDMETHODIMP GetState(IDvdState** state) override;
    STDMETHODIMP GetMenuLanguages(LCID* languages, ULONG count, ULONG* returned) override;
    STDMETHODIMP GetButtonAtPosition(POINT point, ULONG* button) override;
    STDMETHODIMP GetCmdFromEvent(LONG_PTR param, IDvdCmd** cmd) override;
    STDMETHODIMP GetDefaultMenuLanguage(LCID* language) override;
    STDMETHODIMP GetDefaultAudioLanguage(LCID* language, DVD_AUDIO_LANG_EXT* extension) override;
    STDMETHODIMP GetDefaultSubpictureLanguage(LCID* language, DVD_SUBPICTURE_LANG_EXT* extension) override;
    STDMETHODIMP GetDecoderCaps(DVD_DECODER_CAPS* caps) override;
    STDMETHODIMP GetButtonRect(ULONG button, RECT* rect) override;
    STDMETHODIMP IsSubpictureStreamEnabled(ULONG stream, WINBOOL* enabled) override;

private:
    // The owning filter, shared with the other interface objects.
    DvdNavigator* f_;
};

// Implements the first-version IDvdControl on the same filter, with no flags and no command
// objects.
class DvdControl1Object : public IDvdControl {
public:
    explicit DvdControl1Object(DvdNavigator* filter) : f_(filter) {}
    virtual ~DvdControl1Object() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP TitlePlay(ULONG title) override;
    STDMETHODIMP ChapterPlay(ULONG title, ULONG chapter) override;
    // Time arguments here are ULONG values in the packed first-version time code form declared
    // above.
    STDMETHODIMP TimePlay(ULONG title, ULONG time) override;
    STDMETHODIMP StopForResume() override;
    STDMETHODIMP GoUp() override;
    STDMETHODIMP TimeSearch(ULONG time) override;
    STDMETHODIMP ChapterSearch(ULONG chapter) override;
    STDMETHODIMP PrevPGSearch() override;
    STDMETHODIMP TopPGSearch() override;
    STDMETHODIMP NextPGSearch() override;
    STDMETHODIMP ForwardScan(double speed) override;
    STDMETHODIMP BackwardScan(double speed) override;
    STDMETHODIMP MenuCall(DVD_MENU_ID id) override;
    STDMETHODIMP Resume() override;
    STDMETHODIMP UpperButtonSelect() override;
    STDMETHODIMP LowerButtonSelect() override;
    STDMETHODIMP LeftButtonSelect() override;
    STDMETHODIMP RightButtonSelect() override;
    STDMETHODIMP ButtonActivate() override;
    STDMETHODIMP ButtonSelectAndActivate(ULONG button) override;
    STDMETHODIMP StillOff() override;
    STDMETHODIMP PauseOn() override;
    STDMETHODIMP PauseOff() override;
    STDMETHODIMP MenuLanguageSelect(LCID language) override;
    STDMETHODIMP AudioStreamChange(ULONG audio) override;
    STDMETHODIMP SubpictureStreamChange(ULONG subpicture, WINBOOL enable) override;
    STDMETHODIMP AngleChange(ULONG angle) override;
    STDMETHODIMP ParentalLevelSelect(ULONG level) override;
    // The country comes as one 16-bit WORD, matching what the first-version GetPlayerParentalLevel
    // returns whole.
    STDMETHODIMP ParentalCountrySelect(WORD country) override;
    STDMETHODIMP KaraokeAudioPresentationModeChange(ULONG mode) override;
    STDMETHODIMP VideoModePreferrence(ULONG mode) override;
    // Sets the directory that GetRoot converts to ANSI.
    STDMETHODIMP SetRoot(const WCHAR* path) override;
    STDMETHODIMP MouseActivate(POINT point) override;
    STDMETHODIMP MouseSelect(POINT point) override;
    STDMETHODIMP ChapterPlayAutoStop(ULONG title, ULONG chapter, ULONG count) override;

private:
    // The owning filter.
    DvdNavigator* f_;
};

// Implements the first-version IDvdInfo. Most methods share their helpers with DvdInfoObject and
// differ only in time format, country format and narrow strings.
class DvdInfo1Object : public IDvdInfo {
public:
    explicit DvdInfo1Object(DvdNavigator* filter) : f_(filter) {}
    virtual ~DvdInfo1Object() = default;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetCurrentDomain(DVD_DOMAIN* domain) override;
    STDMETHODIMP GetCurrentLocation(DVD_PLAYBACK_LOCATION* location) override;
    // Receives the packed time code, not an HMSF structure.
    STDMETHODIMP GetTotalTitleTime(ULONG* time) override;
    STDMETHODIMP GetCurrentButton(ULONG* count, ULONG* current) override;
    STDMETHODIMP GetCurrentAngle(ULONG* count, ULONG* current) override;
    STDMETHODIMP GetCurrentAudio(ULONG* count, ULONG* current) override;
    STDMETHODIMP GetCurrentSubpicture(ULONG* count, ULONG* current, WINBOOL* disabled) override;
    // Filled with the same prohibited-operation bits that IDvdInfo2 reports.
    STDMETHODIMP GetCurrentUOPS(VALID_UOP_SOMTHING_OR_OTHER* uops) override;
    STDMETHODIMP GetAllSPRMs(SPRMARRAY* regs) override;
    STDMETHODIMP GetAllGPRMs(GPRMARRAY* regs) override;
    STDMETHODIMP GetAudioLanguage(ULONG stream, LCID* language) override;
    STDMETHODIMP GetSubpictureLanguage(ULONG stream, LCID* language) override;
    STDMETHODIMP GetTitleAttributes(ULONG title, DVD_ATR* attr) override;
    STDMETHODIMP GetVMGAttributes(DVD_ATR* attr) override;
    STDMETHODIMP GetCurrentVideoAttributes(DVD_VideoATR* attr) override;
    STDMETHODIMP GetCurrentAudioAttributes(DVD_AudioATR* attr) override;
    STDMETHODIMP GetCurrentSubpictureAttributes(DVD_SubpictureATR* attr) override;
    STDMETHODIMP GetCurrentVolumeInfo(ULONG* volumes, ULONG* current, DVD_DISC_SIDE* side, ULONG* titles) override;
    STDMETHODIMP GetDVDTextInfo(BYTE* text, ULONG size, ULONG* returned) override;
    // The country is returned as the whole register value.
    STDMETHODIMP GetPlayerParentalLevel(ULONG* level, ULONG* country) override;
    STDMETHODIMP GetNumberOfChapters(ULONG title, ULONG* count) override;
    STDMETHODIMP GetTitleParentalLevels(ULONG title, ULONG* levels) override;
    // The path is narrowed to the ANSI code page. Size and the returned count are in bytes and
    // include the terminator.
    STDMETHODIMP GetRoot(char* path, ULONG size, ULONG* returned) override;

private:
    // The owning filter.
    DvdNavigator* f_;
};
