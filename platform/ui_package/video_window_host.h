// The package's VideoWindowHost: places the Video Renderer's window in the
// player's video area as a child kept at the picture's shape, and relays
// the graph's notification messages and the video window's keys and mouse
// to the engine that opened the graph.
#pragma once

#include "../../player/framework/component_kinds.h"
#include "../../player/framework/playback_components.h"

// Posted to the command window: wParam the host command, lParam unused.
constexpr UINT WM_HOST_COMMAND = WM_APP + 20;
// Keys and double clicks of the video window, forwarded to the command
// window: wParam and lParam of the original message, which is WM_KEYDOWN
// for WM_PLAYER_VIDEO_KEY.
constexpr UINT WM_PLAYER_VIDEO_KEY = WM_APP + 21;
constexpr UINT WM_PLAYER_VIDEO_DOUBLE_CLICK = WM_APP + 22;

// Where hosts put their video and send their commands: the main window's
// video area and the main window itself. Without an area (no main window)
// a host shows the video in a frame window of its own.
void setVideoHostWindows(HWND videoArea, HWND commandWindow);

class VideoWindowHostImpl final : public OwnedComponent<VideoWindowHost, VideoWindowHostImpl> {
public:
    VideoWindowHostImpl();
    ~VideoWindowHostImpl();
    bool init() override;
    bool attachVideoWindow(IVideoWindow* window) override;
    void hostSlot5() override {}
    void hostSlot6() override {}
    HWND getNotifyWindow() override { return notifyWindow_; }
    void setMessageCallback(HostMessageCallback callback, void* context) override;
    void hostSlot9() override {}
    void hostSlot10() override {}
    void hostSlot11() override {}
    void hostSlot12() override {}
    void hostSlot13() override {}
    int postCommand(int command, int param1, int param2) override;

    // The host of the newest open graph, or null.
    static VideoWindowHostImpl* current();

    // Fits the video window into its area again (after a resize).
    void layout();
    // Hands a message to the engine as if the video window had sent it; a
    // mouse position in lParam is taken as one of the video area.
    void relayToEngine(unsigned message, WPARAM wParam, LPARAM lParam);
    // The graph of the attached renderer (counted), or null.
    IFilterGraph* graph() const;
    // Whether the attached renderer has a picture to show.
    bool hasVideo() const { return hasVideo_; }
    void setVisible(bool visible);

private:
    static LRESULT CALLBACK notifyProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onNotifyMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void readPictureShape();
    void redrawPausedPicture();
    void keepPictureInPlace();
    void detach();
    void toCallback(unsigned message, WPARAM wParam, LPARAM lParam);
    LPARAM videoWindowPointToVideo(LPARAM lParam);

    HWND notifyWindow_ = nullptr;
    HWND area_ = nullptr;
    HWND ownFrame_ = nullptr;
    IVideoWindow* videoWindow_ = nullptr;
    HostMessageCallback callback_ = nullptr;
    void* context_ = nullptr;
    bool hasVideo_ = false;
    long videoWidth_ = 0, videoHeight_ = 0, aspectX_ = 0, aspectY_ = 0;
    RECT placed_{};
};
