// What is open in the player: the engine chosen for the path (the file
// engine for files, the DVD engine for a disc folder) and the operations the
// window offers on it.
#pragma once

#include <string>
#include <vector>

#include "../../player/framework/dvd_playback_engine.h"
#include "../../player/framework/playback_components.h"
#include "core/player_command.h"

enum class OpenResult { Opened, EngineMissing, Failed };

struct StreamEntry {
    std::string name;
    bool current;
};

class PlaybackSession {
public:
    ~PlaybackSession();

    // Closes what is open, then opens the path with the engine of its kind.
    OpenResult open(const std::string& path);
    void close();
    bool isOpen() const { return engine_ != nullptr; }
    bool isDvd() const { return dvd_; }
    const std::string& path() const { return path_; }
    PlaybackEngine* engine() const { return engine_; }

    void play();
    void pause();
    void playPause();
    void stop();
    bool playing() const;
    void seek(int seconds);
    int position() const;
    int duration() const;
    bool hasVideo() const;

    // 0..250; applied to the open graph and kept for the next.
    void setVolume(int volume);
    int volume() const { return volume_; }

    std::vector<StreamEntry> audioStreams();
    void selectAudioStream(int index);
    void nextAudioStream();

    // A disc's subtitles: the streams, and whether one is shown (off: none checked).
    std::vector<StreamEntry> subtitleStreams();
    // index -1 switches the subtitles off.
    void selectSubtitle(int index);
    // The next stream, off after the last, the first after off.
    void nextSubtitleStream();

    bool captionsOn() const;
    void toggleCaptions();

    // The open disc's engine, or null.
    DvdPlaybackEngine* dvdEngine() const { return dvd_ && engine_ ? dvdEngine_ : nullptr; }
    // Starts the title with most chapters (the disc's main feature).
    void playMainTitle();
    // Starts the title at the time given. A title the disc lacks leaves the
    // disc where it is; a time past the title's end plays the title from
    // its start.
    enum class StartOutcome { Started, NoSuchTitle, PastTitleEnd };
    StartOutcome startAt(const DvdStartPosition& position);
    // The disc's bookmark, one per disc in the user's bookmark folder.
    bool saveBookmark();
    bool loadBookmark();

    bool snapshot(const std::string& file);

private:
    // Hands the volume to the open engine.
    void applyVolume();
    PlaybackEngine* engineFor(bool dvd);
    // Empty without a disc id or a folder to keep it in.
    std::string bookmarkFile();

    FilePlaybackEngine* fileEngine_ = nullptr;
    DvdPlaybackEngine* dvdEngine_ = nullptr;
    PlaybackEngine* engine_ = nullptr;
    bool dvd_ = false;
    std::string path_;
    int volume_ = 250;
    // The stream last chosen, for a splitter whose flags the engine's
    // current-stream rule does not count (both enabled and exclusive, or
    // none: the engine then reports -1); the MPEG-2 Splitter stand-in flags
    // its current stream enabled alone, which the engine reports.
    int audioStream_ = 0;
    bool captions_ = false;
};
