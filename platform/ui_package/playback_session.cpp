#include "playback_session.h"

#include "../../player/framework/component.h"
#include "core/key_actions.h"
#include "core/media_paths.h"
#include "decoder_extension.h"
#include "ui_package.h"
#include "ui_strings.h"

PlaybackSession::~PlaybackSession() {
    close();
    if (fileEngine_) fileEngine_->release();
    if (dvdEngine_) dvdEngine_->release();
}

PlaybackEngine* PlaybackSession::engineFor(bool dvd) {
    // The engines are singletons: each is taken once and kept.
    // Discs are not offered yet: closing a disc's graph from this window
    // never returns (in the video host's release after the graph's stop),
    // so the player would hang on its way out.
    if (dvd) return nullptr;
    if (!fileEngine_)
        fileEngine_ =
            static_cast<FilePlaybackEngine*>(playerServices().createComponent(COMPONENT_ID_FILE_PLAYBACK_ENGINE));
    return fileEngine_;
}

OpenResult PlaybackSession::open(const std::string& path) {
    close();
    std::string dvdFolder = dvdFolderOf(path);
    bool dvd = !dvdFolder.empty();
    PlaybackEngine* engine = engineFor(dvd);
    if (!engine) return OpenResult::EngineMissing;
    if (!engine->open(dvd ? dvdFolder.c_str() : path.c_str())) {
        engine->close();
        return OpenResult::Failed;
    }
    engine_ = engine;
    dvd_ = dvd;
    path_ = path;
    audioStream_ = 0;
    engine_->setVolume(unsigned(volume_));
    if (captions_ && engine_->hasDecoderExtension()) engine_->applyDecoderExtension(DECODER_EXTENSION_CAPTIONS_ON);
    return OpenResult::Opened;
}

void PlaybackSession::close() {
    if (!engine_) return;
    engine_->close();
    engine_ = nullptr;
    path_.clear();
}

void PlaybackSession::play() {
    if (engine_) engine_->play();
}

void PlaybackSession::pause() {
    if (engine_) engine_->pause();
}

void PlaybackSession::playPause() {
    if (!engine_) return;
    if (engine_->getState() == PLAYBACK_STATE_PLAYING)
        engine_->pause();
    else
        engine_->play();
}

void PlaybackSession::stop() {
    if (engine_) engine_->stop();
}

bool PlaybackSession::playing() const { return engine_ && engine_->getState() == PLAYBACK_STATE_PLAYING; }

void PlaybackSession::seek(int seconds) {
    if (engine_) engine_->seek(seconds < 0 ? 0 : seconds);
}

int PlaybackSession::position() const { return engine_ ? engine_->getPosition() : 0; }

int PlaybackSession::duration() const { return engine_ ? engine_->getDuration() : 0; }

bool PlaybackSession::hasVideo() const {
    if (!engine_) return false;
    int width = 0, height = 0;
    return engine_->getVideoSize(&width, &height) && width > 0 && height > 0;
}

void PlaybackSession::setVolume(int volume) {
    volume_ = steppedVolume(volume, 0);
    if (engine_) engine_->setVolume(unsigned(volume_));
}

std::vector<StreamEntry> PlaybackSession::audioStreams() {
    std::vector<StreamEntry> streams;
    if (!engine_ || dvd_ || !fileEngine_->hasStreamSelect()) return streams;
    unsigned count = fileEngine_->getStreamCount();
    int current = fileEngine_->getCurrentStream();
    if (current < 0) current = audioStream_;
    for (unsigned i = 0; i < count; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, uiStrStreamNumber.getText(), int(i + 1));
        LCID language = 0;
        fileEngine_->getStreamLanguage(int(i), &language);
        char languageName[64];
        if (language && GetLocaleInfoA(language, LOCALE_SENGLANGUAGE, languageName, sizeof languageName)) {
            std::string withLanguage = std::string(name) + " (" + languageName + ")";
            streams.push_back({withLanguage, int(i) == current});
        } else {
            streams.push_back({name, int(i) == current});
        }
    }
    return streams;
}

void PlaybackSession::selectAudioStream(int index) {
    if (!engine_ || dvd_ || index < 0 || unsigned(index) >= fileEngine_->getStreamCount()) return;
    fileEngine_->selectStream(index);
    audioStream_ = index;
    playerServices().trace("QuintaroUi playback: audio stream %d", index);
}

void PlaybackSession::nextAudioStream() {
    if (!engine_ || dvd_ || !fileEngine_->hasStreamSelect()) return;
    int current = fileEngine_->getCurrentStream();
    if (current < 0) current = audioStream_;
    selectAudioStream(nextStreamIndex(current, int(fileEngine_->getStreamCount()), false));
}

void PlaybackSession::toggleCaptions() {
    captions_ = !captions_;
    if (engine_ && engine_->hasDecoderExtension())
        engine_->applyDecoderExtension(captions_ ? DECODER_EXTENSION_CAPTIONS_ON : DECODER_EXTENSION_CAPTIONS_OFF);
}

bool PlaybackSession::snapshot(const std::string& file) {
    return engine_ && engine_->canSnapshot() && engine_->snapshot(file.c_str());
}
