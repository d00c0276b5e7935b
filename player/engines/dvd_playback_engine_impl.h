// The DVD playback engine: a graph of the DVD Navigator, the Overlay Mixer,
// the own decoders and the renderers, driven through the navigator's
// version-2 interfaces when it has them, else the first-version ones.
// Everything runs on the thread that owns the host's notification window.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "../framework/component_kinds.h"
#include "../framework/dvd_playback_engine.h"
#include "dvd_core/stream_start.h"
#include "dvd_core/time_codes.h"
#include "dvd_identities.h"

class DvdPlaybackEngineImpl final : public SingletonComponent<DvdPlaybackEngine, DvdPlaybackEngineImpl> {
public:
    ~DvdPlaybackEngineImpl();
    bool init() override;

    // PlaybackEngine
    bool open(const char* path) override;
    void close() override;
    int isDvd() override { return 1; }
    void getHost(VideoWindowHost** out) override;
    bool canSnapshot() override;
    bool snapshot(const char* path) override;
    void play() override;
    void pause() override;
    void stop() override;
    int getState() override;
    int getDuration() override;
    int getPosition() override;
    void seek(int seconds) override;
    int getBrightness() override;
    void setBrightness(int value) override;
    int getContrast() override;
    void setContrast(unsigned value) override;
    unsigned char getFlip() override;
    void setFlip(unsigned char flip) override;
    int getStrideAdjust() override;
    void setStrideAdjust(int bytes) override;
    unsigned char areDecoderPinsConnected() override;
    int getVolume() override;
    void setVolume(unsigned volume) override;
    int getBalance() override;
    void setBalance(int balance) override;
    bool getVideoSize(int* width, int* height) override;
    bool hasDecoderExtension() override;
    void applyDecoderExtension(int value) override;

    // DvdPlaybackEngine
    void playMainTitle() override;
    unsigned getMainTitle() override;
    unsigned getCurrentTitle() override;
    HRESULT playTitle(unsigned title) override;
    unsigned getTitleCount() override;
    unsigned getCurrentChapter() override;
    HRESULT playChapter(unsigned chapter) override;
    unsigned getChapterCount(unsigned title) override;
    HRESULT playChapterInTitle(unsigned title, unsigned chapter) override;
    bool showMenu(DVD_MENU_ID menu) override;
    bool canSelectSubpicture() override;
    bool isSubpictureShown() override;
    HRESULT showSubpicture(unsigned char show) override;
    unsigned getCurrentSubpicture() override;
    HRESULT selectSubpicture(unsigned stream) override;
    HRESULT getSubpictureLanguage(unsigned stream, LCID* language) override;
    unsigned getSubpictureCount() override;
    bool canSelectAudio() override;
    unsigned getCurrentAudio() override;
    HRESULT selectAudio(unsigned stream) override;
    HRESULT getAudioLanguage(unsigned stream, LCID* language) override;
    unsigned getAudioCount() override;
    bool canSelectAngle() override;
    unsigned getCurrentAngle() override;
    HRESULT selectAngle(unsigned angle) override;
    unsigned getAngleCount() override;
    bool isStopDomain() override;
    unsigned getParentalLevel() override;
    HRESULT selectParentalLevel(unsigned level) override;
    bool hasDvd2Interfaces() override;
    HRESULT getDiscId(uint64_t* id) override;
    bool saveBookmark(const char* path) override;
    bool loadBookmark(const char* path) override;
    bool readMenuLanguages() override;
    HRESULT getDefaultMenuLanguage(LCID* language) override;
    bool selectDefaultMenuLanguage(LCID language) override;
    bool getMenuLanguage(unsigned index, LCID* language) override;
    unsigned getMenuLanguageCount() override;
    bool hasLine21Decoder() override;
    bool areCaptionsOn() override;
    HRESULT setCaptions(unsigned char on) override;
    int getDeinterlaceMode() override;
    HRESULT setDeinterlaceMode(int mode) override;
    int getFilmDetection() override;
    HRESULT setFilmDetection(int value) override;
    HRESULT getAspectOverride(int* enabled, int* aspectX, int* aspectY) override;
    HRESULT setAspectOverride(int enabled, int aspectX, int aspectY) override;
    int64_t getAudioDelay() override;
    HRESULT setAudioDelay(int milliseconds) override;
    bool takeChangedFlag() override;

    // Drains the graph's events; a call from inside one of its own boxes
    // leaves the queue to the outer call.
    void processDvdEvents();
    static void onDvdHostMessage(unsigned message, WPARAM wParam, LPARAM lParam, void* context);

    // The internal state (dvdcore::DvdState), for the tests.
    int internalState() const { return state_; }

private:
    bool buildDvdGraph(const char* path);
    // Runs the graph from a start time of the engine's own (see
    // dvd_core/stream_start.h) once it has cued; a graph without a clock
    // runs as the graph itself would. Nothing when it runs already.
    void runGraph();
    // Pauses the graph, keeping the stream time it reached for the next run.
    void pauseGraph();
    // The graph's clock (counted; null when it has none) and its media
    // filter (counted; null when it has none).
    IReferenceClock* graphClock(IMediaFilter** filter);
    void findMainTitle();
    // GetCurrentDomain through whichever information interface is held; 0
    // when none answers.
    int getDvdDomain();
    // The current location's title, chapter and time in seconds.
    bool currentLocation(unsigned* title, unsigned* chapter, uint32_t* seconds);
    void showBox(const char* text, const char* caption);
    void playMainTitleSteps();
    // Waits a moment, dispatching the thread's messages; false when the disc
    // was closed meanwhile (or the program is quitting).
    bool waitWithMessages();
    // The class of the saved states the navigator hands out, as its GetState
    // object reports it; remembered, since the navigator gives no state in
    // the stop and first-play domains.
    bool navigatorStateClass(CLSID* clsid);
    // One pass over the current graph's queue; true when a box replaced the
    // graph and the new one wants draining.
    bool drainEvents();

    IBaseFilter* navigator_ = nullptr;
    IGraphBuilder* graph_ = nullptr;
    IDvdControl2* dvdControl2_ = nullptr;
    IDvdInfo2* dvdInfo2_ = nullptr;
    IDvdControl* dvdControl_ = nullptr;
    IDvdInfo* dvdInfo_ = nullptr;
    IBasicVideo* basicVideo_ = nullptr;
    IVideoWindow* videoWindow_ = nullptr;
    IBasicAudio* basicAudio_ = nullptr;
    IMediaControl* mediaControl_ = nullptr;
    IMediaEventEx* mediaEvent_ = nullptr;
    IMediaSeeking* mediaSeeking_ = nullptr;
    IAMLine21Decoder* line21_ = nullptr;
    VideoWindowHost* host_ = nullptr;
    IVideoDecoderControl* videoDecoder_ = nullptr;
    IAudioDecoderControl* audioDecoder_ = nullptr;
    uint32_t titleCount_ = 0;
    uint32_t menuLanguageCount_ = 0;
    LCID menuLanguages_[32] = {};
    uint32_t mainTitle_ = 0;
    int state_ = 0;
    dvdcore::StreamStart streamStart_;
    DecoderExtension* decoderExtension_ = nullptr;
    SnapshotWriter* snapshotWriter_ = nullptr;
    bool changed_ = false;
    bool draining_ = false;  // processDvdEvents is running (a box may be up)
    bool inPlayMainTitle_ = false;
    bool stateClassKnown_ = false;
    CLSID stateClass_ = {};
};
