// The DVD Navigator stand-in: a source filter with the pins "Video", "AC3"
// and "SubPicture" that plays a VIDEO_TS folder through the playback
// machine, answering IDvdControl2/IDvdInfo2 and the first-version
// IDvdControl/IDvdInfo (through separate interface objects, since
// IDvdControl2::Stop and IMediaFilter::Stop share a name and a signature).
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dshow/base_filter.h"
#include "platform/dvd_navigator/core/disc.h"
#include "platform/dvd_navigator/core/playback_machine.h"
#include "platform/dvd_navigator/navigator_pin.h"

class DvdControlObject;
class DvdInfoObject;
class DvdControl1Object;
class DvdInfo1Object;

class DvdNavigator : public CBaseFilter {
public:
    static CUnknown* WINAPI CreateInstance(IUnknown* outer, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    int GetPinCount() override { return hideSubpicture ? 2 : 3; }
    CBasePin* GetPin(int index) override;
    LPAMOVIESETUP_FILTER GetSetupData() override;

    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;

    // --- for the interface objects; every member below is guarded by mutex_.
    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(mutex_); }
    // Opens a folder (held: the lock). Failure leaves no disc.
    HRESULT setDirectory(const std::wstring& path);
    bool hasDisc() const { return disc_ != nullptr && machine_ != nullptr; }
    dvdnav::Disc& disc() { return *disc_; }
    dvdnav::PlaybackMachine& machine() { return *machine_; }
    // After a command changed the machine: pass its events to the graph, wake
    // the reader and, with DVD_CMD_FLAG_Block, wait until the reader plays
    // the new place (the lock is let go while waiting).
    HRESULT commandDone(std::unique_lock<std::mutex>& held, bool ok, DWORD flags);
    // The highlight property for the current button after a selection, at
    // once on the menu on screen (held: the lock).
    void sendHighlight(bool action);
    // The composite switch as the screen's domain and the subtitle state
    // say, at once (held: the lock).
    void sendComposite();
    void postEvents();
    // The reader holds while the disc waits for a parental level answer.
    void wakeReader() { changed_.notify_all(); }
    void stillOff();
    void setPaused(bool paused);
    // Forward play at a speed (held: the lock): above 1 a scan that shows the
    // first reference picture of VOBUs, more of them skipped the faster; 1
    // normal play from the VOBU under way.
    HRESULT playForwards(std::unique_lock<std::mutex>& held, double speed, DWORD flags);
    // The title time of what the clock has reached (held: the lock): the
    // VOBU whose first picture is due last, not the one the reader is at.
    uint64_t shownTitleTicks();
    // The chapter of that VOBU: the reader may have entered the next one.
    int shownChapter();
    // The machine's state with the place of that VOBU, for a bookmark of
    // what is on screen.
    dvdnav::PlaybackMachine::Snapshot shownSnapshot();

    std::wstring directory;
    bool resetOnStop = true;
    bool notifyParentalLevelChange = false;
    bool hmsfTimeEvents = false;
    LCID defaultMenuLanguage = 0x0409;
    LCID defaultAudioLanguage = 0x0409;
    LCID defaultSubpictureLanguage = 0x0409;
    bool hideVersion2 = false;    // tests: offer only the first-version interfaces
    bool hideSubpicture = false;  // tests: a navigator without the "SubPicture" pin

private:
    explicit DvdNavigator(IUnknown* outer, HRESULT* phr);
    ~DvdNavigator() override;

    void describeStreams(const dvdnav::Disc* disc);
    void readTestSwitches();
    void startReader();
    void stopReader();
    void readerLoop();
    bool playCell(std::unique_lock<std::mutex>& held);
    void flushAll();
    // Before the reader waits: the pins' threads take what is queued.
    void wakePins();
    void keepPace(REFERENCE_TIME start, uint32_t generation);
    // Whether the cell's end leads to the stop domain (held: the lock).
    bool endsInStop() const;
    // The chain's palette at once when nothing of another chain is left to
    // show (a new segment, a fresh start), else with the chain's first
    // picture at due (held: the lock).
    void sendPalette(REFERENCE_TIME due);
    // Highlight, composite and palette changes that belong to pictures the
    // reader has read wait until the clock reaches them (due; 0 for as soon
    // as what was queued before them): a menu's buttons are not drawn over
    // the end of the title before it, nor removed before the menu's last
    // picture, and the last subtitles of a chain keep their colours. A
    // thread of their own hands them over (held: the lock).
    struct TimedProperty {
        enum class Kind { Highlight, Composite, Palette } kind;
        REFERENCE_TIME due;
        bool action;
        bool menu;
        dvdnav::Highlight highlight;
        uint8_t palette[64];
    };
    void queueHighlight(REFERENCE_TIME due, bool action);
    void queueComposite(REFERENCE_TIME due);
    void setPaletteProperty(const uint8_t palette[64]);
    void dropTimedProperties();
    // Hands over what is due; the time until the next one, -1 for none.
    REFERENCE_TIME applyDueProperties();
    void applyTimedProperty(const TimedProperty& property);
    void sendHighlightOf(const dvdnav::Highlight& highlight, bool action);
    bool screenTime(REFERENCE_TIME& now);
    void startPropertyThread();
    void stopPropertyThread();
    void propertyLoop();
    // The VOBU read lately of this place whose first picture the clock has
    // reached (else the first one, about to be shown) and the clock's time;
    // null without a clock, in a scan or before any (held: the lock).
    struct Shown;
    const Shown* shownVobu(REFERENCE_TIME& now);
    void sendTimeEvent(uint64_t titleTicks);
    // Counts the seconds of play for the machine's timers (held: the lock).
    void tickClock();
    // Holds a still (held: the lock) until its time (seconds, -1 for good),
    // a release, a button or a command; the forced-activate time of the
    // highlight is watched from ptm on. False when play left the cell.
    bool holdStill(std::unique_lock<std::mutex>& held, uint32_t generation, int seconds, uint32_t ptm);
    // Play goes on from the present after the clock ran on during a still.
    REFERENCE_TIME afterStill() const;

    CCritSec filterLock_;
    NavigatorPin* pins_[3] = {};
    DvdControlObject* control2_ = nullptr;
    DvdInfoObject* info2_ = nullptr;
    DvdControl1Object* control1_ = nullptr;
    DvdInfo1Object* info1_ = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::unique_ptr<dvdnav::Disc> disc_;
    std::unique_ptr<dvdnav::PlaybackMachine> machine_;
    dvdnav::DiscError openError_ = dvdnav::DiscError::NoManager;
    std::thread reader_;
    bool readerRunning_ = false;
    std::atomic<bool> readerDone_{true};
    bool started_ = false;  // first play has run since the last reset
    bool stillReleased_ = false;
    bool endQueued_ = false;  // end of stream sent ahead of the stop domain
    // A menu cell without sound ends the "AC3" stream: a sound
    // renderer that never gets a sample never finishes pausing, and under
    // Wine the graph then never runs (no clock, no still, no highlight).
    // Sound that follows without a flush in between flushes that pin first.
    bool audioEnded_ = false;
    bool flushPending_ = false;  // a command left the place: drop what is queued
    bool paused_ = false;
    uint32_t playedGeneration_ = 0;  // the machine generation the reader plays
    bool readerAtGeneration_ = true;
    REFERENCE_TIME timeline_ = 0;
    REFERENCE_TIME pausePosition_ = 0;
    int lastHighlightButton_ = -1;
    bool lastCompositeSent_ = false;
    int lastCompositeValue_ = -1;
    int lastQueuedMenu_ = -1;
    std::deque<TimedProperty> timedProperties_;
    std::condition_variable propertiesQueued_;
    std::thread propertyThread_;
    bool propertyThreadRunning_ = false;
    dvdnav::Highlight screenHighlight_;  // the highlight of the picture on screen
    bool screenMenu_ = false;            // the picture on screen is a menu's
    const dvdnav::Pgc* lastPalettePgc_ = nullptr;
    uint64_t lastTimeSecond_ = ~0ull;
    double scanSpeed_ = 1.0;
    uint64_t videoBytes_ = 0;  // video delivered since the last new segment
    DWORD clockMark_ = 0;
    uint32_t clockMs_ = 0;
    // Where each VOBU read lately is due: its first time stamp and title time.
    struct Shown {
        REFERENCE_TIME start;
        uint64_t titleTicks;
        uint64_t length;
        uint32_t generation;
        int chapter;
        int cell;
        uint32_t sector;
        uint64_t cellTicks;
    };
    std::deque<Shown> shown_;
};
