// The playback engines' shared table and the components they use, in their
// fixed slot order after the four of Component. Packages call every one of
// these by position, so the order of each virtual below is part of the
// package interface: append, never reorder.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <control.h>

#include "component.h"

struct IVideoDecoderControl;

// Graph event messages the engines ask their graph to post to the host's
// notification window.
constexpr UINT WM_FILEGRAPH_NOTIFY = 1037;
constexpr UINT WM_DVDGRAPH_NOTIFY = 1038;

// Commands the engines post to the host.
constexpr int HOST_CMD_PLAYBACK_COMPLETE = 2524;
constexpr int HOST_CMD_DVD_ERROR = 2025;

// Reported transport state (getState).
constexpr int PLAYBACK_STATE_PLAYING = 1;
constexpr int PLAYBACK_STATE_STOPPED = 2;
constexpr int PLAYBACK_STATE_PAUSED = 3;

// Called on the thread that owns the notification window, one message at a
// time, with the window message unchanged.
typedef void (*HostMessageCallback)(unsigned message, WPARAM wParam, LPARAM lParam, void* context);

// Supplied by a package: owns the window that shows the video and relays its
// messages. The engines call only attachVideoWindow, getNotifyWindow,
// setMessageCallback and postCommand; the other slots are the package's own.
class VideoWindowHost : public Component {
public:
    virtual bool attachVideoWindow(IVideoWindow* window) = 0;
    virtual void hostSlot5() = 0;
    virtual void hostSlot6() = 0;
    virtual HWND getNotifyWindow() = 0;
    virtual void setMessageCallback(HostMessageCallback callback, void* context) = 0;
    virtual void hostSlot9() = 0;
    virtual void hostSlot10() = 0;
    virtual void hostSlot11() = 0;
    virtual void hostSlot12() = 0;
    virtual void hostSlot13() = 0;
    // Queues or performs a user-interface action; never closes the engine's
    // graph before it returns (the engine goes on draining its events).
    virtual int postCommand(int command, int param1, int param2) = 0;

protected:
    ~VideoWindowHost() = default;
};

// Supplied by a package: receives the own video decoder's control interface
// (null when the graph holds none); what value means is the package's.
class DecoderExtension : public Component {
public:
    virtual void applyToDecoder(int value, IVideoDecoderControl* decoder) = 0;

protected:
    ~DecoderExtension() = default;
};

// Saves the picture on screen as a 24-bit BMP: from the own decoder's frame
// when decoder is given, else from the renderer's current image.
class SnapshotWriter : public Component {
public:
    virtual bool saveSnapshot(IBasicVideo* renderer, const char* path, IVideoDecoderControl* decoder) = 0;

protected:
    ~SnapshotWriter() = default;
};

// The shared table of both playback engines. Units: seconds; volume 0..250;
// balance in steps of 80 IBasicAudio units; brightness and contrast 0..255
// with -1 for not available; stride adjustment -64..64 bytes. Each engine
// appends its own operations behind these.
class PlaybackEngine : public Component {
public:
    virtual bool open(const char* path) = 0;
    virtual void close() = 0;
    virtual int isDvd() = 0;
    // Writes the host of the open graph (null without one); adds no reference.
    virtual void getHost(VideoWindowHost** out) = 0;
    virtual bool canSnapshot() = 0;
    virtual bool snapshot(const char* path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual int getState() = 0;
    virtual int getDuration() = 0;
    virtual int getPosition() = 0;
    virtual void seek(int seconds) = 0;
    virtual int getBrightness() = 0;
    virtual void setBrightness(int value) = 0;
    virtual int getContrast() = 0;
    virtual void setContrast(unsigned value) = 0;
    virtual unsigned char getFlip() = 0;
    virtual void setFlip(unsigned char flip) = 0;
    virtual int getStrideAdjust() = 0;
    virtual void setStrideAdjust(int bytes) = 0;
    virtual unsigned char areDecoderPinsConnected() = 0;
    virtual int getVolume() = 0;
    virtual void setVolume(unsigned volume) = 0;
    virtual int getBalance() = 0;
    virtual void setBalance(int balance) = 0;
    virtual bool getVideoSize(int* width, int* height) = 0;
    virtual bool hasDecoderExtension() = 0;
    virtual void applyDecoderExtension(int value) = 0;

protected:
    ~PlaybackEngine() = default;
};

// File classes of the file engine.
constexpr int FILE_CLASS_NONE = 0;
constexpr int FILE_CLASS_MPEG1 = 1;
constexpr int FILE_CLASS_MPEG2 = 2;
constexpr int FILE_CLASS_VIDEO = 3;
constexpr int FILE_CLASS_AUDIO_ONLY = 4;

// The file engine's own operations, behind the shared ones.
class FilePlaybackEngine : public PlaybackEngine {
public:
    virtual int getFileClass() = 0;
    virtual bool hasStreamSelect() = 0;
    virtual int getCurrentStream() = 0;
    virtual void selectStream(int index) = 0;
    virtual void getStreamLanguage(int index, LCID* language) = 0;
    virtual unsigned getStreamCount() = 0;

protected:
    ~FilePlaybackEngine() = default;
};
