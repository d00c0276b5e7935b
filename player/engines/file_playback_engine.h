// The file playback engine: one filter graph built by RenderFile, with this
// system's decoders, the Overlay Mixer and the MPEG-2 Splitter put in first
// for MPEG-2 files, driven through the shared engine table.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "../framework/component_kinds.h"
#include "../framework/playback_components.h"

struct IAudioDecoderControl;
struct IMpeg1HelperControl;

class FilePlaybackEngineImpl final : public SingletonComponent<FilePlaybackEngine, FilePlaybackEngineImpl> {
public:
    ~FilePlaybackEngineImpl();

    bool init() override;
    bool open(const char* path) override;
    void close() override;
    int isDvd() override { return 0; }
    void getHost(VideoWindowHost** out) override { *out = host_; }
    bool canSnapshot() override;
    bool snapshot(const char* path) override;
    void play() override;
    void pause() override;
    void stop() override;
    int getState() override { return state_; }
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
    bool hasDecoderExtension() override { return decoderExtension_ != nullptr; }
    void applyDecoderExtension(int value) override;

    int getFileClass() override { return fileClass_; }
    bool hasStreamSelect() override;
    int getCurrentStream() override;
    void selectStream(int index) override;
    void getStreamLanguage(int index, LCID* language) override;
    unsigned getStreamCount() override;

private:
    bool buildFileGraph(const char* path);
    void addMpeg1Filters();
    void addMpeg2Filters();
    void processFileEvents();
    static void onFileHostMessage(unsigned message, WPARAM wParam, LPARAM lParam, void* context);
    // The decoder's control while a class-2 graph holds it, else null.
    IVideoDecoderControl* decoder() const;
    // Whether the graph's splitter may be moved while its graph runs or is paused.
    bool seeksWhileStreaming() const;

    IGraphBuilder* graph_ = nullptr;
    IBasicVideo* basicVideo_ = nullptr;
    IVideoWindow* videoWindow_ = nullptr;
    IBasicAudio* basicAudio_ = nullptr;
    IMediaControl* mediaControl_ = nullptr;
    IMediaEventEx* mediaEvent_ = nullptr;
    IMediaSeeking* mediaSeeking_ = nullptr;
    VideoWindowHost* host_ = nullptr;
    IMpeg1HelperControl* mpeg1Control_ = nullptr;
    IVideoDecoderControl* videoDecoder_ = nullptr;
    IAudioDecoderControl* audioDecoder_ = nullptr;
    IAMStreamSelect* streamSelect_ = nullptr;
    DecoderExtension* decoderExtension_ = nullptr;
    SnapshotWriter* snapshotWriter_ = nullptr;
    int state_ = PLAYBACK_STATE_STOPPED;
    int fileClass_ = FILE_CLASS_NONE;
};
