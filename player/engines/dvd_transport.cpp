// The DVD engine's transport, time and the shared picture, sound and
// extension operations. Without a graph each reads as not available and
// each setter does nothing.
#include "dvd_core/engine_rules.h"
#include "dvd_core/time_codes.h"
#include "dvd_playback_engine_impl.h"

using namespace dvdcore;

namespace {

// How long a run waits for the renderers to hold their first samples (as
// the file engine after a seek); a graph that takes longer starts anyway.
constexpr DWORD kCueWaitMs = 1000;

}  // namespace

IReferenceClock* DvdPlaybackEngineImpl::graphClock(IMediaFilter** filter) {
    *filter = nullptr;
    IReferenceClock* clock = nullptr;
    // *filter is cleared first so callers can release it without checking. When there is no graph,
    // the query fails or the graph has no sync source, the returned clock is null, while the
    // filter may still be held and must still be released.
    if (!graph_ || FAILED(graph_->QueryInterface(IID_IMediaFilter, reinterpret_cast<void**>(filter)))) return nullptr;
    if (FAILED((*filter)->GetSyncSource(&clock))) clock = nullptr;
    return clock;
}

void DvdPlaybackEngineImpl::runGraph() {
    OAFilterState state = State_Stopped;
    // Timeout 0 only asks for the current state; a graph that is already running is left as it is.
    if (SUCCEEDED(mediaControl_->GetState(0, &state)) && state == State_Running) return;
    // Paused first: the graph cues, and a graph leaving stop takes its clock.
    mediaControl_->Pause();
    IMediaFilter* filter = nullptr;
    IReferenceClock* clock = graphClock(&filter);
    REFERENCE_TIME now = 0;
    // Without a clock, or when its time cannot be read, the graph is started with a plain Run.
    // Otherwise it is started through IMediaFilter::Run with a start time taken from streamStart_.
    if (clock && SUCCEEDED(clock->GetTime(&now))) {
        // Waits up to kCueWaitMs for the pause to complete so the renderers hold samples before
        // the start time is chosen.
        mediaControl_->GetState(kCueWaitMs, &state);
        // The clock is read again because the wait above may have taken up to a second, and the
        // earlier reading would put the start time in the past.
        clock->GetTime(&now);
        filter->Run(streamStart_.run(now));
    } else {
        mediaControl_->Run();
    }
    if (clock) clock->Release();
    if (filter) filter->Release();
}

void DvdPlaybackEngineImpl::pauseGraph() {
    IMediaFilter* filter = nullptr;
    IReferenceClock* clock = graphClock(&filter);
    REFERENCE_TIME now = 0;
    // The clock time is recorded in streamStart_ before the graph pauses, so the next runGraph can
    // continue from the stream time reached here.
    if (clock && SUCCEEDED(clock->GetTime(&now))) streamStart_.pause(now);
    if (clock) clock->Release();
    if (filter) filter->Release();
    mediaControl_->Pause();
}

void DvdPlaybackEngineImpl::play() {
    if (!mediaControl_) return;
    // transportStep decides from state_ whether the graph must run and which navigator command
    // follows. With no call the step's state is taken directly; otherwise stateAfterPlay refines
    // it using the domain the navigator is in after the command.
    const TransportStep step = transportStep(TransportOp::Play, state_);
    if (step.call == TransportCall::RunThenPlayForwards) {
        runGraph();
        if (dvdControl2_)
            dvdControl2_->PlayForwards(1.0, DVD_CMD_FLAG_Block, nullptr);
        else if (dvdControl_)
            dvdControl_->ForwardScan(1.0);
    } else if (step.call == TransportCall::RunThenResume) {
        runGraph();
        if (dvdControl2_)
            dvdControl2_->Resume(DVD_CMD_FLAG_Block, nullptr);
        else if (dvdControl_)
            dvdControl_->Resume();
    }
    state_ = step.call == TransportCall::None ? step.state : stateAfterPlay(step.state, getDvdDomain());
}

void DvdPlaybackEngineImpl::pause() {
    if (!mediaControl_) return;
    const TransportStep step = transportStep(TransportOp::Pause, state_);
    if (step.call == TransportCall::PauseGraph) pauseGraph();
    state_ = step.state;
}

void DvdPlaybackEngineImpl::stop() {
    if (!mediaControl_) return;
    const TransportStep step = transportStep(TransportOp::Stop, state_);
    if (step.call == TransportCall::StopGraph) {
        mediaControl_->Stop();
        // Clears the kept stream time so the next run starts fresh instead of resuming a stopped
        // stream's timing.
        streamStart_.stop();
    }
    state_ = step.state;
}

int DvdPlaybackEngineImpl::getState() { return reportedState(state_); }

int DvdPlaybackEngineImpl::getDuration() {
    uint32_t seconds = 0;
    if (dvdInfo2_) {
        DVD_HMSF_TIMECODE time{};
        ULONG flags = 0;
        if (SUCCEEDED(dvdInfo2_->GetTotalTitleTime(&time, &flags)))
            seconds = hmsfToSeconds(Hmsf{time.bHours, time.bMinutes, time.bSeconds, time.bFrames});
    } else if (dvdInfo_) {
        ULONG code = 0;
        if (SUCCEEDED(dvdInfo_->GetTotalTitleTime(&code))) seconds = bcdTimeToSeconds(code);
    }
    // A missing, failed or zero-length title time is reported as 1 second and never as 0. A title
    // of 1:30:00, for example, gives 5400.
    return seconds ? int(seconds) : 1;
}

// Version 2 reports time as hours, minutes, seconds and frames, while the first version packs it
// into one code decoded by bcdTimeToSeconds. Null outputs are skipped, and false means nothing was
// written.
bool DvdPlaybackEngineImpl::currentLocation(unsigned* title, unsigned* chapter, uint32_t* seconds) {
    if (dvdInfo2_) {
        DVD_PLAYBACK_LOCATION2 location{};
        if (FAILED(dvdInfo2_->GetCurrentLocation(&location))) return false;
        if (title) *title = location.TitleNum;
        if (chapter) *chapter = location.ChapterNum;
        const DVD_HMSF_TIMECODE& t = location.TimeCode;
        if (seconds) *seconds = hmsfToSeconds(Hmsf{t.bHours, t.bMinutes, t.bSeconds, t.bFrames});
        return true;
    }
    if (dvdInfo_) {
        DVD_PLAYBACK_LOCATION location{};
        if (FAILED(dvdInfo_->GetCurrentLocation(&location))) return false;
        if (title) *title = location.TitleNum;
        if (chapter) *chapter = location.ChapterNum;
        if (seconds) *seconds = bcdTimeToSeconds(location.TimeCode);
        return true;
    }
    return false;
}

int DvdPlaybackEngineImpl::getPosition() {
    uint32_t seconds = 0;
    currentLocation(nullptr, nullptr, &seconds);
    return int(seconds);
}

void DvdPlaybackEngineImpl::seek(int seconds) {
    // seekAllowed decides from state_ alone whether a seek is done; otherwise the call is ignored.
    if (!seekAllowed(state_)) return;
    const uint32_t target = uint32_t(seconds);
    if (dvdControl2_) {
        const Hmsf t = secondsToHmsf(target);
        // The target is split into hours, minutes, seconds and frames, for example 3725 seconds
        // into 1:02:05 with frames from secondsToHmsf, and the blocking flag means no polling is
        // needed.
        DVD_HMSF_TIMECODE code{t.hours, t.minutes, t.seconds, t.frames};
        dvdControl2_->PlayAtTime(&code, DVD_CMD_FLAG_Block, nullptr);
        return;
    }
    if (!dvdControl_) return;
    unsigned title = 0;
    // TimePlay needs the title, so a seek is dropped when the current location cannot be read.
    if (!currentLocation(&title, nullptr, nullptr)) return;
    dvdControl_->TimePlay(title, secondsToBcdTime(target));
    // The first-version command does not wait: poll until the navigator
    // reports a place within a frame of the target, for five seconds at most.
    waitForSeek(
        target,
        [&](uint32_t& code) {
            DVD_PLAYBACK_LOCATION location{};
            if (!dvdInfo_ || FAILED(dvdInfo_->GetCurrentLocation(&location))) return false;
            code = location.TimeCode;
            return true;
        },
        [] { return uint32_t(GetTickCount()); }, 5000);
}

// --- picture settings through the own video decoder ----------------------------

int DvdPlaybackEngineImpl::getBrightness() {
    if (!videoDecoder_) return -1;
    signed char value = 0;
    videoDecoder_->getBrightness(&value);
    // The decoder's signed value in -128..127 is shifted to 0..255; a decoder value of 0 reads as
    // 128, and setBrightness(128) sends 0. Without a decoder the result is -1.
    return value + 128;
}

void DvdPlaybackEngineImpl::setBrightness(int value) {
    if (videoDecoder_) videoDecoder_->setBrightness(BYTE(value - 128));
}

int DvdPlaybackEngineImpl::getContrast() {
    if (!videoDecoder_) return -1;
    BYTE value = 0;
    videoDecoder_->getContrast(&value);
    return value;
}

void DvdPlaybackEngineImpl::setContrast(unsigned value) {
    // Values outside 64..192 are ignored without any error.
    if (videoDecoder_ && value >= 64 && value <= 192) videoDecoder_->setContrast(BYTE(value));
}

unsigned char DvdPlaybackEngineImpl::getFlip() {
    if (!videoDecoder_) return 0;
    BYTE value = 0;
    videoDecoder_->getFlip(&value);
    return value;
}

void DvdPlaybackEngineImpl::setFlip(unsigned char flip) {
    if (videoDecoder_) videoDecoder_->setFlip(flip);
}

int DvdPlaybackEngineImpl::getStrideAdjust() {
    if (!videoDecoder_) return 0;
    LONG value = 0;
    videoDecoder_->getStrideAdjust(&value);
    return int(value);
}

void DvdPlaybackEngineImpl::setStrideAdjust(int bytes) {
    // Adjustments beyond 64 bytes either way are ignored.
    if (videoDecoder_ && bytes >= -64 && bytes <= 64) videoDecoder_->setStrideAdjust(bytes);
}

unsigned char DvdPlaybackEngineImpl::areDecoderPinsConnected() {
    if (!videoDecoder_) return 0;
    BYTE value = 0;
    videoDecoder_->arePinsConnected(&value);
    return value;
}

// --- sound and size --------------------------------------------------------------

int DvdPlaybackEngineImpl::getVolume() {
    long volume = 0;
    if (basicAudio_) basicAudio_->get_Volume(&volume);
    return volumeFromBasic(volume);
}

void DvdPlaybackEngineImpl::setVolume(unsigned volume) {
    if (basicAudio_) basicAudio_->put_Volume(basicVolumeFor(volume));
}

int DvdPlaybackEngineImpl::getBalance() {
    long balance = 0;
    if (basicAudio_) basicAudio_->get_Balance(&balance);
    // IBasicAudio balance runs from -10000 to 10000, and dividing by 80 maps it to -125..125;
    // -10000, for example, reads as -125.
    return int(balance / 80);
}

void DvdPlaybackEngineImpl::setBalance(int balance) {
    if (basicAudio_) basicAudio_->put_Balance(long(balance) * 80);
}

bool DvdPlaybackEngineImpl::getVideoSize(int* width, int* height) {
    if (!basicVideo_) return false;
    long w = 0, h = 0;
    basicVideo_->get_VideoWidth(&w);
    basicVideo_->get_VideoHeight(&h);
    if (width) *width = int(w);
    if (height) *height = int(h);
    return true;
}

bool DvdPlaybackEngineImpl::hasDecoderExtension() { return decoderExtension_ != nullptr; }

void DvdPlaybackEngineImpl::applyDecoderExtension(int value) {
    // The extension is handed the video decoder pointer as it stands, which may be null.
    if (decoderExtension_) decoderExtension_->applyToDecoder(value, videoDecoder_);
}
