// What is open in the player: the engine chosen for the path (the file
// engine for files, the DVD engine for a disc folder) and the operations the
// window offers on it.
#pragma once

#include <string>
#include <vector>

#include "../../player/framework/playback_components.h"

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

    bool captionsOn() const { return captions_; }
    void toggleCaptions();

    bool snapshot(const std::string& file);

private:
    PlaybackEngine* engineFor(bool dvd);

    FilePlaybackEngine* fileEngine_ = nullptr;
    PlaybackEngine* dvdEngine_ = nullptr;
    PlaybackEngine* engine_ = nullptr;
    bool dvd_ = false;
    std::string path_;
    int volume_ = 250;
    // The splitter marks its stream enabled and exclusive at once, which the
    // engine's current-stream rule does not count: the choice is kept here.
    int audioStream_ = 0;
    bool captions_ = false;
};
