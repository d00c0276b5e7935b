// The DVD engine's own fifty operations, behind the shared playback table.
// Packages call them by position: append, never reorder.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <cstdint>

#include "playback_components.h"

// A DvdPlaybackEngine pointer is a PlaybackEngine whose table carries these operations after the
// shared ones, in the order written. Any operation added must go after takeChangedFlag, or every
// package calling by position reaches the wrong one.
class DvdPlaybackEngine : public PlaybackEngine {
public:
    // The first of this class's own slots, directly after the last one PlaybackEngine declares.
    virtual void playMainTitle() = 0;
    virtual unsigned getMainTitle() = 0;
    virtual unsigned getCurrentTitle() = 0;
    virtual HRESULT playTitle(unsigned title) = 0;
    virtual unsigned getTitleCount() = 0;
    virtual unsigned getCurrentChapter() = 0;
    virtual HRESULT playChapter(unsigned chapter) = 0;
    // Unlike the chapter operations around it, this one takes the title to count in.
    virtual unsigned getChapterCount(unsigned title) = 0;
    // Takes both numbers at once, where playTitle and playChapter take one each.
    virtual HRESULT playChapterInTitle(unsigned title, unsigned chapter) = 0;
    // On success the engine is in its menu state.
    virtual bool showMenu(DVD_MENU_ID menu) = 0;
    virtual bool canSelectSubpicture() = 0;
    virtual bool isSubpictureShown() = 0;
    virtual HRESULT showSubpicture(unsigned char show) = 0;
    virtual unsigned getCurrentSubpicture() = 0;
    virtual HRESULT selectSubpicture(unsigned stream) = 0;
    // The language comes back through the pointer. The HRESULT says whether it was written.
    virtual HRESULT getSubpictureLanguage(unsigned stream, LCID* language) = 0;
    virtual unsigned getSubpictureCount() = 0;
    virtual bool canSelectAudio() = 0;
    virtual unsigned getCurrentAudio() = 0;
    virtual HRESULT selectAudio(unsigned stream) = 0;
    virtual HRESULT getAudioLanguage(unsigned stream, LCID* language) = 0;
    virtual unsigned getAudioCount() = 0;
    virtual bool canSelectAngle() = 0;
    virtual unsigned getCurrentAngle() = 0;
    virtual HRESULT selectAngle(unsigned angle) = 0;
    virtual unsigned getAngleCount() = 0;
    virtual bool isStopDomain() = 0;
    virtual unsigned getParentalLevel() = 0;
    virtual HRESULT selectParentalLevel(unsigned level) = 0;
    virtual bool hasDvd2Interfaces() = 0;
    // The id comes back as a 64-bit value through the pointer.
    virtual HRESULT getDiscId(uint64_t* id) = 0;
    // Both bookmark operations take a narrow character path and report success as bool.
    virtual bool saveBookmark(const char* path) = 0;
    virtual bool loadBookmark(const char* path) = 0;
    // Only in the stop domain; the list stays as it was otherwise.
    virtual bool readMenuLanguages() = 0;
    virtual HRESULT getDefaultMenuLanguage(LCID* language) = 0;
    virtual bool selectDefaultMenuLanguage(LCID language) = 0;
    virtual bool getMenuLanguage(unsigned index, LCID* language) = 0;
    virtual unsigned getMenuLanguageCount() = 0;
    virtual bool hasLine21Decoder() = 0;
    virtual bool areCaptionsOn() = 0;
    virtual HRESULT setCaptions(unsigned char on) = 0;
    virtual int getDeinterlaceMode() = 0;
    virtual HRESULT setDeinterlaceMode(int mode) = 0;
    virtual int getFilmDetection() = 0;
    virtual HRESULT setFilmDetection(int value) = 0;
    // Fills all three values in one call. setAspectOverride takes the same three, so a value read
    // can be written back unchanged.
    virtual HRESULT getAspectOverride(int* enabled, int* aspectX, int* aspectY) = 0;
    virtual HRESULT setAspectOverride(int enabled, int aspectX, int aspectY) = 0;
    // Milliseconds; negative plays the sound earlier.
    virtual int64_t getAudioDelay() = 0;
    // Takes an int, while getAudioDelay returns a 64-bit value in the same unit.
    virtual HRESULT setAudioDelay(int milliseconds) = 0;
    // True once after each domain or title change.
    virtual bool takeChangedFlag() = 0;

protected:
    // Protected and not virtual, so a pointer to this interface cannot be deleted directly.
    // Objects end through release or destroy, slot 0.
    ~DvdPlaybackEngine() = default;
};
