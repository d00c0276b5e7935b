/*
 * Keeps the one open medium for the window. It picks the disc engine when the path resolves to a
 * DVD folder and the file engine otherwise, then routes playing, seeking, volume, streams,
 * captions and bookmarks to whichever is open. engine_ points at the open engine and is null when
 * nothing is open; dvd_ and path_ are set with it in open. The volume and caption wishes in
 * volume_ and captions_ outlast a close and are applied again by the next open. Stream and
 * subtitle lists are rebuilt from the engine's counts on each call.
 */
#include "playback_session.h"

#include "../../player/framework/component.h"
#include "core/key_actions.h"
#include "core/media_paths.h"
#include "core/number_text.h"
#include "decoder_extension.h"
#include "open_dialogs.h"
#include "ui_package.h"
#include "ui_strings.h"

PlaybackSession::~PlaybackSession() {
    // close runs first so an open engine is shut before either engine is released.
    close();
    if (fileEngine_) fileEngine_->release();
    if (dvdEngine_) dvdEngine_->release();
}

PlaybackEngine* PlaybackSession::engineFor(bool dvd) {
    // The engines are singletons: each is taken once and kept.
    if (dvd) {
        // A failed create leaves the pointer null, so it is tried again on the next open.
        if (!dvdEngine_)
            dvdEngine_ =
                static_cast<DvdPlaybackEngine*>(playerServices().createComponent(COMPONENT_ID_DVD_PLAYBACK_ENGINE));
        return dvdEngine_;
    }
    if (!fileEngine_)
        fileEngine_ =
            static_cast<FilePlaybackEngine*>(playerServices().createComponent(COMPONENT_ID_FILE_PLAYBACK_ENGINE));
    return fileEngine_;
}

OpenResult PlaybackSession::open(const std::string& path) {
    // Whatever was open is shut first, so a failed open leaves nothing open.
    close();
    std::string dvdFolder = dvdFolderOf(path);
    bool dvd = !dvdFolder.empty();
    PlaybackEngine* engine = engineFor(dvd);
    if (!engine) return OpenResult::EngineMissing;
    // A disc opens by its folder and a file by its full path; a failed open is closed so the
    // engine keeps nothing half-open.
    if (!engine->open(dvd ? dvdFolder.c_str() : path.c_str())) {
        engine->close();
        return OpenResult::Failed;
    }
    // engine_ is set only after success, so every other method can treat a null engine_ as nothing
    // open.
    engine_ = engine;
    dvd_ = dvd;
    path_ = path;
    // The remembered file stream starts again at the first one for each medium.
    audioStream_ = 0;
    // applyVolume uses engine_ without a check, so it is called here only after engine_ is set,
    // and from setVolume only when an engine is open.
    applyVolume();
    if (DvdPlaybackEngine* disc = dvdEngine()) {
        // A disc's captions come through its Line 21 Decoder, which opens with them off.
        if (captions_ && disc->hasLine21Decoder()) disc->setCaptions(1);
    } else if (captions_ && engine_->hasDecoderExtension()) {
        engine_->applyDecoderExtension(DECODER_EXTENSION_CAPTIONS_ON);
    }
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
    // The state is read once so that the trace names what was actually done.
    const bool pausing = engine_->getState() == PLAYBACK_STATE_PLAYING;
    if (pausing)
        engine_->pause();
    else
        engine_->play();
    playerServices().trace("QuintaroUi playback: %s by the viewer", pausing ? "paused" : "played");
}

void PlaybackSession::stop() {
    if (engine_) engine_->stop();
}

bool PlaybackSession::playing() const { return engine_ && engine_->getState() == PLAYBACK_STATE_PLAYING; }

void PlaybackSession::seek(int seconds) {
    if (!engine_) return;
    // Negative times are clamped to zero; the upper end is left to the engine.
    if (seconds < 0) seconds = 0;
    playerServices().trace("QuintaroUi playback: seek to %d s", seconds);
    engine_->seek(seconds);
}

int PlaybackSession::position() const { return engine_ ? engine_->getPosition() : 0; }

int PlaybackSession::duration() const { return engine_ ? engine_->getDuration() : 0; }

bool PlaybackSession::hasVideo() const {
    if (!engine_) return false;
    int width = 0, height = 0;
    // A size of zero in either direction, as for an audio-only file, counts as no video.
    return engine_->getVideoSize(&width, &height) && width > 0 && height > 0;
}

void PlaybackSession::setVolume(int volume) {
    volume_ = steppedVolume(volume, 0);
    // With nothing open the value is only kept, and the next open applies it.
    if (engine_) applyVolume();
}

void PlaybackSession::applyVolume() {
    engine_->setVolume(unsigned(volume_));
    // What the graph's renderer took, read back: scripted runs check that the volume arrived.
    playerServices().trace("QuintaroUi playback: volume %d, the graph's %d", volume_, engine_->getVolume());
}

namespace {

// "Stream 2 (German)"; the number alone when the language is not known.
std::string streamName(unsigned index, LCID language) {
    // The text comes from the language file: never a format.
    const std::string name = withNumber(uiStrStreamNumber.getText(), int(index + 1));
    // Index 0 is shown as number 1, so streams count from one in the menu.
    char languageName[64];
    // A zero language or a failed lookup gives the number alone.
    if (language && GetLocaleInfoA(language, LOCALE_SENGLANGUAGE, languageName, sizeof languageName))
        return name + " (" + languageName + ")";
    return name;
}

}  // namespace

std::vector<StreamEntry> PlaybackSession::audioStreams() {
    std::vector<StreamEntry> streams;
    if (DvdPlaybackEngine* disc = dvdEngine()) {
        // current marks the one playing stream; a failed language lookup is treated like an
        // unknown language.
        unsigned count = disc->getAudioCount(), current = disc->getCurrentAudio();
        for (unsigned i = 0; i < count; ++i) {
            LCID language = 0;
            if (FAILED(disc->getAudioLanguage(i, &language))) language = 0;
            streams.push_back({streamName(i, language), i == current});
        }
        return streams;
    }
    // A file engine without stream selection gives an empty list.
    if (!engine_ || dvd_ || !fileEngine_->hasStreamSelect()) return streams;
    unsigned count = fileEngine_->getStreamCount();
    int current = fileEngine_->getCurrentStream();
    // A negative current stream means the engine cannot say which one plays, so the last index
    // chosen here is marked instead, which is 0 after each open.
    if (current < 0) current = audioStream_;
    for (unsigned i = 0; i < count; ++i) {
        LCID language = 0;
        fileEngine_->getStreamLanguage(int(i), &language);
        streams.push_back({streamName(i, language), int(i) == current});
    }
    return streams;
}

void PlaybackSession::selectAudioStream(int index) {
    if (DvdPlaybackEngine* disc = dvdEngine()) {
        // The first-play program may not be interrupted; nor may a stream the disc lacks be chosen.
        if (index < 0 || unsigned(index) >= disc->getAudioCount() || !disc->canSelectAudio()) return;
        HRESULT hr = disc->selectAudio(unsigned(index));
        playerServices().trace("QuintaroUi dvd: audio stream %d: 0x%08lX", index, static_cast<unsigned long>(hr));
        return;
    }
    if (!engine_ || dvd_ || index < 0 || unsigned(index) >= fileEngine_->getStreamCount()) return;
    fileEngine_->selectStream(index);
    // The index is remembered here for engines that cannot report their current stream.
    audioStream_ = index;
    playerServices().trace("QuintaroUi playback: audio stream %d", index);
}

void PlaybackSession::nextAudioStream() {
    if (DvdPlaybackEngine* disc = dvdEngine()) {
        selectAudioStream(nextStreamIndex(int(disc->getCurrentAudio()), int(disc->getAudioCount()), false));
        return;
    }
    if (!engine_ || dvd_ || !fileEngine_->hasStreamSelect()) return;
    int current = fileEngine_->getCurrentStream();
    // Same fallback as audioStreams, so the step starts from the entry the menu marks.
    if (current < 0) current = audioStream_;
    selectAudioStream(nextStreamIndex(current, int(fileEngine_->getStreamCount()), false));
}

std::vector<StreamEntry> PlaybackSession::subtitleStreams() {
    std::vector<StreamEntry> streams;
    DvdPlaybackEngine* disc = dvdEngine();
    if (!disc) return streams;  // files carry none the engine can list
    unsigned count = disc->getSubpictureCount(), current = disc->getCurrentSubpicture();
    bool shown = disc->isSubpictureShown();
    for (unsigned i = 0; i < count; ++i) {
        LCID language = 0;
        if (FAILED(disc->getSubpictureLanguage(i, &language))) language = 0;
        // While subpictures are hidden no entry is marked, even though the disc still reports a
        // current stream.
        streams.push_back({streamName(i, language), shown && i == current});
    }
    return streams;
}

void PlaybackSession::selectSubtitle(int index) {
    DvdPlaybackEngine* disc = dvdEngine();
    if (!disc || !disc->canSelectSubpicture()) return;
    HRESULT hr = S_OK;
    // A negative index hides subtitles without changing the chosen stream; a valid one selects and
    // then shows it, and the show is skipped if the select failed. An index past the count does
    // nothing and is not traced.
    if (index < 0) {
        hr = disc->showSubpicture(0);
    } else if (unsigned(index) < disc->getSubpictureCount()) {
        hr = disc->selectSubpicture(unsigned(index));
        if (SUCCEEDED(hr)) hr = disc->showSubpicture(1);
    } else {
        return;
    }
    playerServices().trace("QuintaroUi dvd: subtitle stream %d: 0x%08lX", index, static_cast<unsigned long>(hr));
}

void PlaybackSession::nextSubtitleStream() {
    DvdPlaybackEngine* disc = dvdEngine();
    if (!disc) return;
    // -1 stands for subtitles off, the same value selectSubtitle takes to hide them.
    int current = disc->isSubpictureShown() ? int(disc->getCurrentSubpicture()) : -1;
    selectSubtitle(nextStreamIndex(current, int(disc->getSubpictureCount()), true));
}

bool PlaybackSession::captionsOn() const {
    if (DvdPlaybackEngine* disc = dvdEngine()) return disc->hasLine21Decoder() && disc->areCaptionsOn();
    return captions_;
}

void PlaybackSession::toggleCaptions() {
    // The new wish is the opposite of what is in effect, which for a disc is read from its decoder
    // rather than from captions_.
    captions_ = !captionsOn();
    if (DvdPlaybackEngine* disc = dvdEngine()) {
        if (disc->hasLine21Decoder()) disc->setCaptions(captions_ ? 1 : 0);
        playerServices().trace("QuintaroUi dvd: captions %s", captions_ ? "on" : "off");
        return;
    }
    // For files the wish is kept even when no engine or extension can apply it, and open applies
    // it later.
    if (engine_ && engine_->hasDecoderExtension())
        engine_->applyDecoderExtension(captions_ ? DECODER_EXTENSION_CAPTIONS_ON : DECODER_EXTENSION_CAPTIONS_OFF);
}

void PlaybackSession::playMainTitle() {
    DvdPlaybackEngine* disc = dvdEngine();
    // A main title of 0 leaves playback as it is.
    if (!disc || !disc->getMainTitle()) return;
    if (disc->getState() != PLAYBACK_STATE_PLAYING) disc->play();
    disc->playMainTitle();
    playerServices().trace("QuintaroUi dvd: main title %u", disc->getMainTitle());
}

PlaybackSession::StartOutcome PlaybackSession::startAt(const DvdStartPosition& position) {
    DvdPlaybackEngine* disc = dvdEngine();
    // Titles count from 1 up to the disc's title count.
    if (!disc || position.title < 1 || position.title > disc->getTitleCount()) return StartOutcome::NoSuchTitle;
    if (disc->getState() != PLAYBACK_STATE_PLAYING) disc->play();
    if (FAILED(disc->playTitle(position.title))) return StartOutcome::NoSuchTitle;
    // The time is a place in the title: it is taken once the title plays
    // (and its length is known).
    DWORD start = GetTickCount();
    while (disc->getCurrentTitle() != position.title && GetTickCount() - start < 5000) Sleep(10);
    // The wait polls every 10 ms for up to 5 seconds; a title that never becomes current is
    // reported like a missing one.
    if (disc->getCurrentTitle() != position.title) return StartOutcome::NoSuchTitle;
    // The duration is read only now, so it is the playing title's length that the start time is
    // checked against.
    if (!startTimeWithinTitle(position, disc->getDuration())) return StartOutcome::PastTitleEnd;
    // For example 1 h 2 min 5 s seeks to 3600 + 120 + 5 = 3725 seconds.
    disc->seek(int(position.hours * 3600 + position.minutes * 60 + position.seconds));
    return StartOutcome::Started;
}

bool PlaybackSession::saveBookmark() {
    std::string file = bookmarkFile();
    // bookmarkFile is empty when no disc is open, so dvdEngine() is used here only with a disc.
    bool saved = !file.empty() && dvdEngine()->saveBookmark(file.c_str());
    playerServices().trace("QuintaroUi dvd: bookmark %s %s", saved ? "saved to" : "not saved to", file.c_str());
    return saved;
}

bool PlaybackSession::loadBookmark() {
    std::string file = bookmarkFile();
    DvdPlaybackEngine* disc = dvdEngine();
    // The same empty test stands before disc is used, since a non-empty file implies a disc.
    if (file.empty()) return false;
    // The saved place is resumed in a running graph.
    if (disc->getState() != PLAYBACK_STATE_PLAYING) disc->play();
    bool loaded = disc->loadBookmark(file.c_str());
    playerServices().trace("QuintaroUi dvd: bookmark %s %s", loaded ? "loaded from" : "not loaded from", file.c_str());
    return loaded;
}

std::string PlaybackSession::bookmarkFile() {
    DvdPlaybackEngine* disc = dvdEngine();
    uint64_t id = 0;
    if (!disc || FAILED(disc->getDiscId(&id))) return {};
    std::string folder = bookmarkFolder();
    // The name comes from the disc id, so each disc id maps to one file in the bookmark folder.
    return folder.empty() ? std::string() : folder + "\\" + bookmarkFileName(id);
}

bool PlaybackSession::snapshot(const std::string& file) {
    // With nothing open, or an engine that cannot take a snapshot, the result is false and nothing
    // is written.
    return engine_ && engine_->canSnapshot() && engine_->snapshot(file.c_str());
}
