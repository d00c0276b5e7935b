// The file engine's component life, transport, time, picture, sound and
// stream operations; graph building is in file_graph.cpp.
#include "file_playback_engine.h"

#include "../../video/filter/video_decoder_control.h"
#include "../framework/nx_frame.h"
#include "file_seeking.h"
#include "mpeg1_helper_control.h"
#include "playback_units.h"
#include "stream_selection.h"
#include "under_wine.h"

FilePlaybackEngineImpl::~FilePlaybackEngineImpl() {
    if (decoderExtension_) decoderExtension_->release();
    decoderExtension_ = nullptr;
    if (snapshotWriter_) snapshotWriter_->release();
    snapshotWriter_ = nullptr;
    close();
}

bool FilePlaybackEngineImpl::init() {
    state_ = PLAYBACK_STATE_STOPPED;
    fileClass_ = FILE_CLASS_NONE;
    decoderExtension_ = static_cast<DecoderExtension*>(createComponent(COMPONENT_ID_DECODER_EXTENSION));
    snapshotWriter_ = static_cast<SnapshotWriter*>(createComponent(COMPONENT_ID_SNAPSHOT_WRITER));
    return true;
}

IVideoDecoderControl* FilePlaybackEngineImpl::decoder() const {
    return fileClass_ == FILE_CLASS_MPEG2 ? videoDecoder_ : nullptr;
}

bool FilePlaybackEngineImpl::canSnapshot() {
    return fileClass_ != FILE_CLASS_AUDIO_ONLY && basicVideo_ && snapshotWriter_;
}

namespace {
// How long a snapshot waits, paused, for the renderer's picture, and a seek
// made while playing for its first picture before the graph runs on (it
// runs on without them after that).
constexpr LONG kSnapshotPauseWaitMs = 1000;
constexpr DWORD kSnapshotRetryMs = 20;
constexpr LONG kSeekPictureWaitMs = 1000;
}  // namespace

bool FilePlaybackEngineImpl::snapshot(const char* path) {
    if (!canSnapshot()) return false;
    IVideoDecoderControl* video = decoder();
    // Without the own decoder the picture is the renderer's current image,
    // which renderers (Wine's among them) give only while paused: a graph
    // that plays is paused for the moment it takes, then runs on.
    OAFilterState streaming = State_Stopped;
    const bool pauseFirst =
        !video && mediaControl_ && SUCCEEDED(mediaControl_->GetState(0, &streaming)) && streaming == State_Running;
    if (!pauseFirst) return snapshotWriter_->saveSnapshot(basicVideo_, path, video);
    mediaControl_->Pause();
    OAFilterState paused = State_Paused;
    mediaControl_->GetState(kSnapshotPauseWaitMs, &paused);
    // Paused from running, Wine's renderer holds an image again only with
    // the next picture that reaches it, which its state does not wait for.
    bool saved = false;
    for (const DWORD begin = GetTickCount();;) {
        saved = snapshotWriter_->saveSnapshot(basicVideo_, path, video);
        if (saved || GetTickCount() - begin >= DWORD(kSnapshotPauseWaitMs)) break;
        Sleep(kSnapshotRetryMs);
    }
    mediaControl_->Run();
    return saved;
}

void FilePlaybackEngineImpl::play() {
    if (!mediaControl_) return;
    mediaControl_->Run();
    state_ = PLAYBACK_STATE_PLAYING;
}

void FilePlaybackEngineImpl::pause() {
    if (!mediaControl_) return;
    mediaControl_->Pause();
    state_ = PLAYBACK_STATE_PAUSED;
}

void FilePlaybackEngineImpl::stop() {
    if (!mediaControl_) return;
    // Stopped first: a stop after a seek of a streaming graph never returns
    // with Wine's GStreamer splitter.
    mediaControl_->Stop();
    seek(0);
    state_ = PLAYBACK_STATE_STOPPED;
}

// Wine's GStreamer splitter, which renders every graph without the MPEG-2
// Splitter, never ends its video stream after a seek while its graph runs
// or is paused: under Wine such graphs are stopped for the seek and then put
// back.
bool FilePlaybackEngineImpl::seeksWhileStreaming() const { return fileClass_ == FILE_CLASS_MPEG2 && streamSelect_; }

int FilePlaybackEngineImpl::getDuration() { return mediaSeeking_ ? graphDurationSeconds(mediaSeeking_) : 0; }

int FilePlaybackEngineImpl::getPosition() { return mediaSeeking_ ? graphPositionSeconds(mediaSeeking_) : 0; }

void FilePlaybackEngineImpl::seek(int seconds) {
    if (!mediaSeeking_) return;
    OAFilterState streaming = State_Stopped;
    if (!mediaControl_ || FAILED(mediaControl_->GetState(0, &streaming))) streaming = State_Stopped;
    // Under Wine a graph that plays is also stopped for the seek, and paused
    // before it runs again: Wine's graph runs on right after a seek made
    // while it runs, 200 ms ahead of its clock, so that the first picture
    // waited that long at the renderer, while a paused renderer shows it as
    // it comes. Once it has, the graph runs.
    const bool stopFirst =
        runningUnderWine() && streaming != State_Stopped && (streaming == State_Running || !seeksWhileStreaming());
    if (stopFirst) mediaControl_->Stop();
    seekGraphTo(mediaSeeking_, seconds);
    if (!stopFirst) return;
    mediaControl_->Pause();
    if (streaming != State_Running) return;
    OAFilterState paused = State_Paused;
    mediaControl_->GetState(kSeekPictureWaitMs, &paused);
    mediaControl_->Run();
}

int FilePlaybackEngineImpl::getBrightness() {
    signed char value = 0;
    if (IVideoDecoderControl* video = decoder()) {
        video->getBrightness(&value);
        return value + 128;
    }
    if (fileClass_ == FILE_CLASS_MPEG1 && mpeg1Control_) {
        mpeg1Control_->getBrightness(&value);
        return value + 127;
    }
    return -1;
}

void FilePlaybackEngineImpl::setBrightness(int value) {
    if (IVideoDecoderControl* video = decoder())
        video->setBrightness(BYTE(value - 128));
    else if (fileClass_ == FILE_CLASS_MPEG1 && mpeg1Control_)
        mpeg1Control_->setBrightness(static_cast<signed char>(BYTE(value - 127)));
}

int FilePlaybackEngineImpl::getContrast() {
    IVideoDecoderControl* video = decoder();
    if (!video) return -1;
    BYTE contrast = 0;
    video->getContrast(&contrast);
    return contrast;
}

void FilePlaybackEngineImpl::setContrast(unsigned value) {
    IVideoDecoderControl* video = decoder();
    if (video && contrastAccepted(value)) video->setContrast(BYTE(value));
}

unsigned char FilePlaybackEngineImpl::getFlip() {
    IVideoDecoderControl* video = decoder();
    BYTE flip = 0;
    if (video) video->getFlip(&flip);
    return flip;
}

void FilePlaybackEngineImpl::setFlip(unsigned char flip) {
    if (IVideoDecoderControl* video = decoder()) video->setFlip(flip);
}

int FilePlaybackEngineImpl::getStrideAdjust() {
    IVideoDecoderControl* video = decoder();
    LONG bytes = 0;
    if (video) video->getStrideAdjust(&bytes);
    return bytes;
}

void FilePlaybackEngineImpl::setStrideAdjust(int bytes) {
    IVideoDecoderControl* video = decoder();
    if (video && strideAccepted(bytes)) video->setStrideAdjust(bytes);
}

unsigned char FilePlaybackEngineImpl::areDecoderPinsConnected() {
    IVideoDecoderControl* video = decoder();
    BYTE connected = 0;
    if (video) video->arePinsConnected(&connected);
    return connected;
}

int FilePlaybackEngineImpl::getVolume() {
    if (!basicAudio_) return 0;
    long volume = 0;
    basicAudio_->get_Volume(&volume);
    return fileVolumeFromBasicAudio(volume);
}

void FilePlaybackEngineImpl::setVolume(unsigned volume) {
    if (basicAudio_) basicAudio_->put_Volume(basicAudioFromFileVolume(volume));
}

int FilePlaybackEngineImpl::getBalance() {
    if (!basicAudio_) return 0;
    long balance = 0;
    basicAudio_->get_Balance(&balance);
    return balanceFromBasicAudio(balance);
}

void FilePlaybackEngineImpl::setBalance(int balance) {
    if (basicAudio_) basicAudio_->put_Balance(basicAudioFromBalance(balance));
}

bool FilePlaybackEngineImpl::getVideoSize(int* width, int* height) {
    if (!basicVideo_) return false;
    long w = 0, h = 0;
    if (SUCCEEDED(basicVideo_->get_VideoWidth(&w))) *width = int(w);
    if (SUCCEEDED(basicVideo_->get_VideoHeight(&h))) *height = int(h);
    return true;
}

void FilePlaybackEngineImpl::applyDecoderExtension(int value) {
    if (decoderExtension_) decoderExtension_->applyToDecoder(value, decoder());
}

bool FilePlaybackEngineImpl::hasStreamSelect() {
    return fileClass_ == FILE_CLASS_MPEG2 && streamSelect_ && getStreamCount() != 0;
}

int FilePlaybackEngineImpl::getCurrentStream() {
    if (fileClass_ != FILE_CLASS_MPEG2 || !streamSelect_) return -1;
    return currentStreamOf(streamSelect_);
}

void FilePlaybackEngineImpl::selectStream(int index) {
    if (fileClass_ == FILE_CLASS_MPEG2 && streamSelect_) streamSelect_->Enable(index, AMSTREAMSELECTENABLE_ENABLE);
}

void FilePlaybackEngineImpl::getStreamLanguage(int index, LCID* language) {
    if (fileClass_ != FILE_CLASS_MPEG2 || !streamSelect_) return;
    DWORD flags = 0;
    streamSelect_->Info(index, nullptr, &flags, language, nullptr, nullptr, nullptr, nullptr);
}

unsigned FilePlaybackEngineImpl::getStreamCount() {
    if (fileClass_ != FILE_CLASS_MPEG2 || !streamSelect_) return 0;
    return streamCountOf(streamSelect_);
}
