/*
 * Builds and drives the player's main window: a black video area, a read-only message pane, and a
 * bar with a position trackbar, time text and volume trackbar. A heap WindowState is passed as the
 * creation parameter, kept in GWLP_USERDATA and deleted at WM_NCDESTROY. It holds the session, the
 * settings and the message lines. Paths come from the own command line, from another instance's
 * WM_COPYDATA, from drops and from the open dialogs; each goes to openPath, which opens the
 * session, reports the outcome as messages and lays out again. A 250 ms timer moves the position
 * bar and traces changes in the disc's status.
 */
#include "main_window.h"

#include <commctrl.h>
#include <shellapi.h>

#include <deque>
#include <memory>

#include "../../player/framework/player_components.h"
#include "core/key_actions.h"
#include "core/media_paths.h"
#include "core/player_command.h"
#include "core/time_text.h"
#include "dvd_status.h"
#include "open_dialogs.h"
#include "playback_session.h"
#include "player_menu.h"
#include "player_settings.h"
#include "ui_package.h"
#include "ui_strings.h"
#include "video_window_host.h"

namespace {

// Private messages posted to the main window itself.
constexpr UINT WM_REFRESH_TEXTS = WM_APP + 1;
constexpr UINT WM_OPEN_COMMAND_LINE = WM_APP + 2;
constexpr UINT_PTR POSITION_TIMER = 1;
constexpr UINT POSITION_TIMER_MS = 250;
// A message said while the video shows lies over it this long.
constexpr UINT_PTR MESSAGE_TIMER = 2;
constexpr UINT MESSAGE_SHOWN_MS = 4000;
// ... in a band of this height under the picture, which shrinks for it (the
// video window would cover anything laid over it).
constexpr int MESSAGE_BAND_HEIGHT = 64;
// Bar geometry in pixels; layout() derives the width of the position bar from these.
constexpr int BAR_HEIGHT = 30, TIME_WIDTH = 130, VOLUME_WIDTH = 110, GAP = 4;
// Only the newest 40 lines stay; older ones are dropped from the front.
constexpr size_t MESSAGE_LINES_KEPT = 40;
// More than any path; a longer record is cut.
constexpr size_t MAX_HANDED_OVER_TEXT = 32768;
constexpr const char* VIDEO_AREA_CLASS = "QuintaroVideoArea";

// Lives for the window's lifetime and is reached only through stateOf(), so every handler checks
// for null.
struct WindowState {
    std::string ownCommandLine;
    HWND messages = nullptr, area = nullptr, positionBar = nullptr, timeText = nullptr, volumeBar = nullptr;
    // Kept here because full screen detaches the menu from the window, and leaving full screen
    // attaches it again.
    HMENU menu = nullptr;
    PlaybackSession session;
    PlayerSettings settings;
    std::deque<std::string> lines;
    // Taken from the last command that brought a path.
    bool closeAtEnd = false;
    // From the moment the window is to close: hand-overs are refused, so
    // that the later start opens its file itself.
    bool closing = false;
    DvdStartPosition dvdPosition;
    // While the thumb is dragged, the timer does not move it back to the playing position.
    bool draggingPosition = false;
    bool fullScreen = false;
    // Saved on entering full screen and put back on leaving it.
    WINDOWPLACEMENT placement = {};
    LONG_PTR windowedStyle = 0;
    // The disc's last traced status: a line is traced when it changes.
    std::string dvdStatus;
    // A message shows in a band under the playing video.
    bool messageBand = false;
};

// Null before WM_CREATE stores the pointer and after WM_NCDESTROY clears it.
WindowState* stateOf(HWND window) { return reinterpret_cast<WindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA)); }

// The module holding this code rather than the executable, so the window classes belong to the
// package. The reference count is left unchanged.
HINSTANCE packageModule() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&createPlayerWindow), &module);
    return module;
}

// Line feeds of translations become the edit control's line breaks.
void appendLine(std::string& out, const std::string& text) {
    for (char c : text) {
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    out += "\r\n";
}

// Rebuilds the pane's whole text each time, then scrolls by the line count so the newest line
// shows.
void showMessages(WindowState& state) {
    std::string shown;
    appendLine(shown, uiStrStartedWith.getText());
    appendLine(shown, "    " + (state.ownCommandLine.empty() ? std::string(uiStrNoCommandLine.getText())
                                                             : state.ownCommandLine));
    if (state.lines.empty() && !state.session.isOpen()) appendLine(shown, uiStrNothingPlayed.getText());
    for (const std::string& line : state.lines) appendLine(shown, line);
    // Sound alone leaves the pane in view: it names what plays.
    if (state.session.isOpen())
        appendLine(shown, std::string(uiStrNowPlaying.getText()) + " " + lastNameOf(state.session.path()));
    SetWindowTextA(state.messages, shown.c_str());
    int count = int(SendMessageA(state.messages, EM_GETLINECOUNT, 0, 0));
    SendMessageA(state.messages, EM_LINESCROLL, 0, count);
}

void layout(HWND window, WindowState& state);

// Each message is also traced, so the trace has every line even after the pane drops it.
void addMessage(WindowState& state, const std::string& line) {
    playerServices().trace("QuintaroUi playback: %s", line.c_str());
    state.lines.push_back(line);
    while (state.lines.size() > MESSAGE_LINES_KEPT) state.lines.pop_front();
    showMessages(state);
    // Behind the video the user would see neither success nor failure: the
    // pane shows in a band under it for a few seconds.
    if (state.messages && (state.messageBand || !IsWindowVisible(state.messages))) {
        HWND window = GetParent(state.messages);
        state.messageBand = true;
        layout(window, state);
        ShowWindow(state.messages, SW_SHOWNA);
        SetTimer(window, MESSAGE_TIMER, MESSAGE_SHOWN_MS, nullptr);
    }
}

void updateTitle(HWND window, WindowState& state) {
    std::string title = PLAYER_WINDOW_TITLE;
    if (state.session.isOpen()) title += " - " + lastNameOf(state.session.path());
    SetWindowTextA(window, title.c_str());
}

// Lays out every child. In full screen the bar is hidden and the area takes the whole height. The
// band is used only when the area is taller than 128 px, and otherwise the pane and the video area
// share the same place. In a 720 px wide window the position bar is 720-130-110-16 = 464 px, the
// time text starts at 472 and the volume bar at 606.
void layout(HWND window, WindowState& state) {
    RECT client;
    GetClientRect(window, &client);
    int width = client.right, height = client.bottom;
    bool bar = !state.fullScreen;
    int areaHeight = bar ? height - BAR_HEIGHT : height;
    if (areaHeight < 0) areaHeight = 0;
    if (state.messageBand && areaHeight > 2 * MESSAGE_BAND_HEIGHT) {
        MoveWindow(state.area, 0, 0, width, areaHeight - MESSAGE_BAND_HEIGHT, TRUE);
        MoveWindow(state.messages, 0, areaHeight - MESSAGE_BAND_HEIGHT, width, MESSAGE_BAND_HEIGHT, TRUE);
    } else {
        MoveWindow(state.area, 0, 0, width, areaHeight, TRUE);
        MoveWindow(state.messages, 0, 0, width, areaHeight, TRUE);
    }
    int barTop = areaHeight + 3, barHeight = BAR_HEIGHT - 6;
    int positionWidth = width - TIME_WIDTH - VOLUME_WIDTH - 4 * GAP;
    for (HWND control : {state.positionBar, state.timeText, state.volumeBar})
        ShowWindow(control, bar ? SW_SHOWNA : SW_HIDE);
    MoveWindow(state.positionBar, GAP, barTop, positionWidth > 0 ? positionWidth : 0, barHeight, TRUE);
    MoveWindow(state.timeText, 2 * GAP + positionWidth, barTop + 4, TIME_WIDTH, barHeight - 4, TRUE);
    MoveWindow(state.volumeBar, width - VOLUME_WIDTH - GAP, barTop, VOLUME_WIDTH, barHeight, TRUE);
    // The video window follows the area's new size.
    if (VideoWindowHostImpl* host = VideoWindowHostImpl::current()) host->layout();
}

// The messages cover the video area while no picture shows.
void showVideoOrMessages(WindowState& state) {
    bool video = state.session.isOpen() && state.session.hasVideo();
    ShowWindow(state.messages, video && !state.messageBand ? SW_HIDE : SW_SHOWNA);
    if (VideoWindowHostImpl* host = VideoWindowHostImpl::current()) host->setVisible(video);
}

// The trackbar counts seconds: its range ends at the duration, or at 0 when that is unknown.
void updatePosition(WindowState& state) {
    int position = state.session.isOpen() ? state.session.position() : 0;
    int duration = state.session.isOpen() ? state.session.duration() : 0;
    SendMessageA(state.positionBar, TBM_SETRANGEMAX, TRUE, duration > 0 ? duration : 0);
    if (!state.draggingPosition) SendMessageA(state.positionBar, TBM_SETPOS, TRUE, position);
    SetWindowTextA(state.timeText, formatPositionText(position, duration).c_str());
}

// What the disc does, traced when it changes (scripted runs follow the disc by it).
void traceDvdStatus(WindowState& state) {
    DvdPlaybackEngine* disc = state.session.dvdEngine();
    if (!disc) {
        state.dvdStatus.clear();
        return;
    }
    std::string status = describeDvdStatus(readDvdStatus(*disc, VideoWindowHostImpl::current()));
    if (status == state.dvdStatus) return;
    state.dvdStatus = status;
    playerServices().trace("QuintaroUi dvd: %s", status.c_str());
}

// The value read back from the session is the one the bar and the settings keep, not the one asked
// for.
void setVolume(WindowState& state, int volume) {
    state.session.setVolume(volume);
    SendMessageA(state.volumeBar, TBM_SETPOS, TRUE, state.session.volume());
    state.settings.setVolume(state.session.volume());
}

// On the way in, the placement and style are saved before the window becomes a borderless popup
// covering the nearest monitor. On the way out, the style and menu are put back before the
// placement, and SWP_FRAMECHANGED recomputes the frame. Repeating the present state does nothing.
void setFullScreen(HWND window, WindowState& state, bool on) {
    if (on == state.fullScreen) return;
    state.fullScreen = on;
    if (on) {
        state.placement.length = sizeof state.placement;
        GetWindowPlacement(window, &state.placement);
        state.windowedStyle = GetWindowLongPtrA(window, GWL_STYLE);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
        SetMenu(window, nullptr);
        SetWindowLongPtrA(window, GWL_STYLE, (state.windowedStyle & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        const RECT& r = monitor.rcMonitor;
        SetWindowPos(window, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    } else {
        SetWindowLongPtrA(window, GWL_STYLE, state.windowedStyle);
        SetMenu(window, state.menu);
        SetWindowPlacement(window, &state.placement);
        SetWindowPos(window, nullptr, 0, 0, 0, 0,
                     SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    layout(window, state);
    playerServices().trace("QuintaroUi playback: full screen %s", on ? "on" : "off");
}

// A disc's root (or any folder holding a VIDEO_TS with its VIDEO_TS.IFO)
// stands for the disc; every other path stands for itself.
bool isFolder(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder gives the disc folder discFolderIn finds in it, or stays as given when that is empty.
std::string discOrPath(const std::string& path) {
    if (!isFolder(path)) return path;
    std::string disc = discFolderIn(path);
    return disc.empty() ? path : disc;
}

// Opens a path and reports how it went. Only a successful open remembers a folder, applies /start
// (whole seconds, e.g. 1500 ms becomes 1 s, before play) and applies /dvdpos after play. Each
// outcome ends with the pane, layout, visibility and position refreshed.
void openPath(HWND window, WindowState& state, const std::string& given, const PlayerCommand* command) {
    const std::string path = discOrPath(given);
    OpenResult result = state.session.open(path);
    updateTitle(window, state);
    switch (result) {
        // The path itself stands in the lines above (the command line or
        // the hand-over) or in the title.
        case OpenResult::EngineMissing:
            addMessage(state,
                       dvdFolderOf(path).empty() ? uiStrFileNotAvailable.getText() : uiStrDvdNotAvailable.getText());
            break;
        case OpenResult::Failed:
            // A folder that holds no disc (dropped or named on the command
            // line) is told as the Open DVD command tells it.
            if (isFolder(path))
                addMessage(state, uiStrNotADvdFolder.getText());
            else
                addMessage(state, uiStrCannotPlay.getText());
            // Paths come as ANSI text: a character outside its code page
            // arrives as "?", which no Windows file name holds.
            if (path.find('?') != std::string::npos) addMessage(state, uiStrPathNotAnsi.getText());
            break;
        case OpenResult::Opened: {
            // For a disc the folder above VIDEO_TS is remembered: E:\\VIDEO_TS gives E:\\.
            state.settings.setLastFolder(state.session.isDvd() ? folderOf(dvdFolderOf(path)) : folderOf(path));
            if (command && command->startMilliseconds > 0) state.session.seek(int(command->startMilliseconds / 1000));
            state.session.play();
            if (command && command->dvdPosition.given && state.session.isDvd()) {
                const DvdStartPosition& at = command->dvdPosition;
                const PlaybackSession::StartOutcome outcome = state.session.startAt(at);
                const bool started = outcome == PlaybackSession::StartOutcome::Started;
                playerServices().trace("QuintaroUi dvd: start at title %u, %02u:%02u:%02u: %s", at.title, at.hours,
                                       at.minutes, at.seconds, started ? "done" : "failed");
                if (outcome == PlaybackSession::StartOutcome::NoSuchTitle)
                    addMessage(state, uiStrNoSuchTitle.getText());
                if (outcome == PlaybackSession::StartOutcome::PastTitleEnd)
                    addMessage(state, uiStrStartPlacePastTitleEnd.getText());
            } else if (command && command->dvdPositionRejected && state.session.isDvd()) {
                // The disc plays from its start.
                addMessage(state, uiStrStartPlaceNotUnderstood.getText());
            }
            playerServices().trace("QuintaroUi playback: playing %s, %d s", lastNameOf(path).c_str(),
                                   state.session.duration());
            break;
        }
    }
    showMessages(state);
    layout(window, state);
    showVideoOrMessages(state);
    updatePosition(state);
}

// A handed-over line shows in the pane before parsing. A line without a path returns before
// closeAtEnd and the DVD position are touched, so the earlier ones stay.
void runCommand(HWND window, WindowState& state, const std::string& line, bool handedOver) {
    if (handedOver) addMessage(state, std::string(uiStrHandedOver.getText()) + " " + line);
    PlayerCommand command = parsePlayerCommand(line);
    if (!command.rejected.empty())
        playerServices().trace("QuintaroUi playback: not understood: %s", command.rejected.c_str());
    // The switches of a hand-over apply to the path it brings.
    if (command.path.empty()) return;
    state.closeAtEnd = command.closeAtEnd;
    state.dvdPosition = command.dvdPosition;
    openPath(window, state, command.path, &command);
}

// Without a snapshot folder nothing is tried, and the failure message shows. The name comes from
// the path and position: 3723 s of movie.vob gives "movie 01-02-03.bmp".
void takeSnapshot(WindowState& state) {
    std::string folder = snapshotFolder();
    std::string file =
        folder.empty()
            ? std::string()
            : folder + "\\" + snapshotFileName(state.session.path(), state.session.isDvd(), state.session.position());
    if (!file.empty() && state.session.snapshot(file))
        addMessage(state, std::string(uiStrSnapshotSaved.getText()) + " " + file);
    else
        addMessage(state, uiStrSnapshotFailed.getText());
}

// At the end of playback, closeAtEnd marks the window as closing before posting WM_CLOSE, so
// hand-overs that arrive meanwhile are refused. Otherwise the session is stopped. A disc error
// closes the session and shows the messages again.
void onHostCommand(HWND window, WindowState& state, int command) {
    if (command == HOST_CMD_PLAYBACK_COMPLETE) {
        playerServices().trace("QuintaroUi playback: complete at %d of %d s", state.session.position(),
                               state.session.duration());
        addMessage(state, uiStrPlaybackEnded.getText());
        if (state.closeAtEnd) {
            state.closing = true;
            PostMessageA(window, WM_CLOSE, 0, 0);
        } else {
            state.session.stop();
        }
    } else if (command == HOST_CMD_DVD_ERROR) {
        state.session.close();
        addMessage(state, uiStrDvdError.getText());
        updateTitle(window, state);
        showVideoOrMessages(state);
    }
    updatePosition(state);
}

// Runs one player action, then refreshes the position and the disc's trace whichever action it
// was. Seeks are clamped by steppedPosition to 0 and the duration.
void runAction(HWND window, WindowState& state, PlayerAction action) {
    PlaybackSession& session = state.session;
    switch (action) {
        case PlayerAction::PlayPause: session.playPause(); break;
        case PlayerAction::SeekBack:
        case PlayerAction::SeekForward:
            session.seek(steppedPosition(session.position(),
                                         action == PlayerAction::SeekBack ? -SEEK_STEP_SECONDS : SEEK_STEP_SECONDS,
                                         session.duration()));
            break;
        case PlayerAction::VolumeUp: setVolume(state, steppedVolume(session.volume(), VOLUME_STEP)); break;
        case PlayerAction::VolumeDown: setVolume(state, steppedVolume(session.volume(), -VOLUME_STEP)); break;
        case PlayerAction::NextAudioStream: session.nextAudioStream(); break;
        case PlayerAction::NextSubtitleStream: session.nextSubtitleStream(); break;  // files list none
        case PlayerAction::ToggleCaptions: session.toggleCaptions(); break;
        case PlayerAction::ToggleFullScreen: setFullScreen(window, state, !state.fullScreen); break;
        case PlayerAction::LeaveFullScreen: setFullScreen(window, state, false); break;
        case PlayerAction::DvdMenuKey:
        case PlayerAction::None: break;
    }
    updatePosition(state);
    traceDvdStatus(state);
}

// Disc menu keys go to the engine on key-up, and all other actions run on key-down only, so one
// press runs once. Only an open session can count as a disc.
void onKey(HWND window, WindowState& state, UINT message, WPARAM key) {
    PlayerAction action = keyAction(unsigned(key), state.session.isOpen() && state.session.isDvd());
    if (action == PlayerAction::DvdMenuKey) {
        // The disc's menus take the key when it is let go, as from the video window.
        if (message == WM_KEYUP)
            if (VideoWindowHostImpl* host = VideoWindowHostImpl::current()) host->relayToEngine(WM_KEYUP, key, 0);
        traceDvdStatus(state);
        return;
    }
    if (message == WM_KEYDOWN) runAction(window, state, action);
}

// Stream ids are turned into indices before the switch below. Subtitle ids are counted from
// CMD_SUBTITLE_FIRST, while the accepted range starts at CMD_SUBTITLE_OFF.
void onCommand(HWND window, WindowState& state, UINT id) {
    if (id >= CMD_AUDIO_STREAM_FIRST && id <= CMD_AUDIO_STREAM_LAST) {
        state.session.selectAudioStream(int(id - CMD_AUDIO_STREAM_FIRST));
        traceDvdStatus(state);
        return;
    }
    if (id >= CMD_SUBTITLE_OFF && id <= CMD_SUBTITLE_LAST) {
        state.session.selectSubtitle(int(id) - int(CMD_SUBTITLE_FIRST));
        traceDvdStatus(state);
        return;
    }
    switch (id) {
        case CMD_OPEN_FILE: {
            std::string path = chooseMediaFile(window, state.settings.lastFolder());
            if (path.empty()) break;
            addMessage(state, path);
            openPath(window, state, path, nullptr);
            break;
        }
        // A chosen folder without a disc only gets a message naming it, and nothing is opened.
        case CMD_OPEN_DVD: {
            std::string folder = chooseDvdFolder(window);
            if (folder.empty()) break;
            std::string dvd = discFolderIn(folder);
            if (dvd.empty()) {
                addMessage(state, folder + ": " + uiStrNotADvdFolder.getText());
            } else {
                addMessage(state, dvd);
                openPath(window, state, dvd, nullptr);
            }
            break;
        }
        case CMD_SNAPSHOT: takeSnapshot(state); break;
        case CMD_EXIT:
            state.closing = true;
            PostMessageA(window, WM_CLOSE, 0, 0);
            break;
        case CMD_PLAY_PAUSE: runAction(window, state, PlayerAction::PlayPause); break;
        case CMD_STOP:
            state.session.stop();
            updatePosition(state);
            break;
        case CMD_CAPTIONS: runAction(window, state, PlayerAction::ToggleCaptions); break;
        case CMD_FULL_SCREEN: runAction(window, state, PlayerAction::ToggleFullScreen); break;
        case CMD_MAIN_TITLE:
            state.session.playMainTitle();
            traceDvdStatus(state);
            break;
        // Bookmarks need a disc engine; without one these commands do nothing. Loading reports
        // only its failure.
        case CMD_SAVE_BOOKMARK:
            if (state.session.dvdEngine())
                addMessage(state, state.session.saveBookmark() ? uiStrBookmarkSaved.getText()
                                                               : uiStrBookmarkNotSaved.getText());
            break;
        case CMD_LOAD_BOOKMARK:
            if (state.session.dvdEngine() && !state.session.loadBookmark())
                addMessage(state, uiStrBookmarkNotLoaded.getText());
            traceDvdStatus(state);
            break;
    }
}

// The area's class has CS_DBLCLKS, so double clicks arrive here and are posted to the main window,
// which toggles full screen.
LRESULT CALLBACK videoAreaProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            if (VideoWindowHostImpl* host = VideoWindowHostImpl::current()) host->layout();
            return 0;
        case WM_LBUTTONDBLCLK: PostMessageA(GetParent(window), WM_PLAYER_VIDEO_DOUBLE_CLICK, wParam, lParam); return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Children start at size 0; layout() places them. The control id travels in the hMenu argument.
HWND createChild(const char* className, DWORD style, int id, HWND parent, HINSTANCE module) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(INT_PTR(id)), module, nullptr);
}

// Creates the children and menu. Loads the settings before the volume is set from them, hands the
// area and main window to the video host, then starts the position timer.
void onCreate(HWND window, WindowState& state, HINSTANCE module) {
    state.area = createChild(VIDEO_AREA_CLASS, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, window, module);
    state.messages = createChild("EDIT", WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, MESSAGE_CONTROL_ID,
                                 window, module);
    state.positionBar = createChild(TRACKBAR_CLASSA, TBS_HORZ | TBS_NOTICKS, POSITION_BAR_ID, window, module);
    state.timeText = createChild("STATIC", SS_CENTER, TIME_TEXT_ID, window, module);
    state.volumeBar = createChild(TRACKBAR_CLASSA, TBS_HORZ | TBS_NOTICKS, VOLUME_BAR_ID, window, module);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND control : {state.messages, state.timeText})
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageA(state.volumeBar, TBM_SETRANGE, TRUE, MAKELPARAM(0, VOLUME_MAX));
    state.menu = createPlayerMenu();
    SetMenu(window, state.menu);
    state.settings.load();
    state.session.setVolume(state.settings.volume());
    SendMessageA(state.volumeBar, TBM_SETPOS, TRUE, state.session.volume());
    setVideoHostWindows(state.area, window);
    DragAcceptFiles(window, TRUE);
    SetTimer(window, POSITION_TIMER, POSITION_TIMER_MS, nullptr);
    showMessages(state);
    updatePosition(state);
}

// The menu is rebuilt in the present language. In full screen it is only kept, and setFullScreen
// attaches it on leaving. The old menu is destroyed once it is replaced.
void refreshTexts(HWND window, WindowState& state) {
    HMENU old = state.menu;
    state.menu = createPlayerMenu();
    if (!state.fullScreen) SetMenu(window, state.menu);
    DestroyMenu(old);
    showMessages(state);
}

// Messages before WM_CREATE find no state, which is why each case checks it.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowState* state = stateOf(window);
    switch (message) {
        case WM_CREATE: {
            auto create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            state = static_cast<WindowState*>(create->lpCreateParams);
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
            onCreate(window, *state, create->hInstance);
            return 0;
        }
        case WM_SIZE:
            if (state) layout(window, *state);
            return 0;
        case WM_OPEN_COMMAND_LINE:
            if (state) runCommand(window, *state, state->ownCommandLine, false);
            return 0;
        // While closing, or for any record that is not a command line, FALSE is returned.
        case WM_COPYDATA: {
            auto record = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            // Only command lines: data value 0 and a text.
            if (!state || state->closing || !record || record->dwData != 0 || !record->lpData) return FALSE;
            std::string text = copyDataText(record);
            playerServices().trace("QuintaroUi: handed over: %s", text.c_str());
            // Opened once the sender has its answer: it waits for it.
            auto queued = new std::string(text);
            // The heap copy belongs to the posted message, and WM_APP + 3 frees it through
            // unique_ptr even without state. When posting fails it is freed here.
            if (!PostMessageA(window, WM_APP + 3, 0, reinterpret_cast<LPARAM>(queued))) delete queued;
            return TRUE;
        }
        case WM_APP + 3: {
            std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(lParam));
            if (state && text) runCommand(window, *state, *text, true);
            return 0;
        }
        case WM_PLAYER_ACTIVATE:
            playerServices().trace("QuintaroUi: activated");
            if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
            SetForegroundWindow(window);
            return 0;
        case WM_HOST_COMMAND:
            if (state) onHostCommand(window, *state, int(wParam));
            return 0;
        case WM_PLAYER_VIDEO_KEY:
            if (state) onKey(window, *state, WM_KEYDOWN, wParam);
            return 0;
        case WM_PLAYER_VIDEO_DOUBLE_CLICK:
            if (state) runAction(window, *state, PlayerAction::ToggleFullScreen);
            return 0;
        case WM_COMMAND:
            // Only menu commands (notification code 0) are taken here.
            if (state && HIWORD(wParam) == 0) onCommand(window, *state, LOWORD(wParam));
            return 0;
        // Menu items are brought up to date with the session just before a menu opens.
        case WM_INITMENUPOPUP:
            if (state) updatePlayerMenu(state->menu, state->session);
            return 0;
        // During a thumb drag only the flag is set. Other trackbar codes seek to the thumb's
        // second, except TB_ENDTRACK, which only clears the flag.
        case WM_HSCROLL:
            if (state && reinterpret_cast<HWND>(lParam) == state->positionBar) {
                int at = int(SendMessageA(state->positionBar, TBM_GETPOS, 0, 0));
                state->draggingPosition = LOWORD(wParam) == TB_THUMBTRACK;
                if (!state->draggingPosition && LOWORD(wParam) != TB_ENDTRACK) state->session.seek(at);
            } else if (state && reinterpret_cast<HWND>(lParam) == state->volumeBar) {
                setVolume(*state, int(SendMessageA(state->volumeBar, TBM_GETPOS, 0, 0)));
            }
            return 0;
        case WM_TIMER:
            if (state && wParam == POSITION_TIMER) {
                updatePosition(*state);
                traceDvdStatus(*state);
            } else if (state && wParam == MESSAGE_TIMER) {
                KillTimer(window, MESSAGE_TIMER);
                state->messageBand = false;
                layout(window, *state);
                showVideoOrMessages(*state);
            }
            return 0;
        // Only the first dropped file is taken. A length that fills the buffer counts as cut off
        // and is ignored. The drop handle is freed before opening.
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wParam);
            char path[MAX_PATH] = {};
            UINT length = DragQueryFileA(drop, 0, path, sizeof path);
            DragFinish(drop);
            if (state && length > 0 && length < sizeof path) {
                addMessage(*state, path);
                openPath(window, *state, path, nullptr);
            }
            return 0;
        }
        case WM_REFRESH_TEXTS:
            if (state) refreshTexts(window, *state);
            return 0;
        // Closing is set so later hand-overs are refused. The video host lets go of the windows,
        // and PostQuitMessage ends MainUi's loop.
        case WM_DESTROY:
            KillTimer(window, POSITION_TIMER);
            KillTimer(window, MESSAGE_TIMER);
            if (state) {
                state->closing = true;
                state->session.close();
                playerServices().trace("QuintaroUi playback: closed");
            }
            setVideoHostWindows(nullptr, nullptr);
            PostQuitMessage(0);
            return 0;
        // The last message the window receives: the state is freed here and the stored pointer
        // cleared.
        case WM_NCDESTROY:
            delete state;
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A class that is already registered counts as success, so the window can be created again.
bool registerClasses(HINSTANCE module, HICON icon) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = module;
    windowClass.hIcon = icon;
    windowClass.hIconSm = icon;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = PLAYER_WINDOW_CLASS;
    if (!RegisterClassExA(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    WNDCLASSEXA areaClass{};
    areaClass.cbSize = sizeof areaClass;
    areaClass.style = CS_DBLCLKS;
    areaClass.lpfnWndProc = videoAreaProcedure;
    areaClass.hInstance = module;
    areaClass.hCursor = windowClass.hCursor;
    areaClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    areaClass.lpszClassName = VIDEO_AREA_CLASS;
    return RegisterClassExA(&areaClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// Reads at most 32768 bytes and stops at the first NUL: a record of 10 bytes holding "a.mpg\0..."
// gives "a.mpg". Records that are not command lines give empty text.
std::string copyDataText(const COPYDATASTRUCT* record) {
    if (!record || record->dwData != 0 || !record->lpData) return {};
    size_t size = record->cbData < MAX_HANDED_OVER_TEXT ? record->cbData : MAX_HANDED_OVER_TEXT;
    auto bytes = static_cast<const char*>(record->lpData);
    size_t length = 0;
    while (length < size && bytes[length]) ++length;
    return std::string(bytes, length);
}

// Skips the program name, quoted or not, and the blanks after it: "\"C:\\My Player\\p.exe\"  /play
// a.mpg" gives "/play a.mpg".
std::string ownCommandLine() {
    const char* line = GetCommandLineA();
    if (*line == '"') {
        ++line;
        while (*line && *line != '"') ++line;
        if (*line == '"') ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t') ++line;
    }
    while (*line == ' ' || *line == '\t') ++line;
    return line;
}

// Registers the classes, creates and shows the window, and posts the command line to open from the
// loop. From WM_NCDESTROY on, the window owns the state, which is deleted here only when creation
// fails.
HWND createPlayerWindow(HICON icon, const std::string& commandLine) {
    HINSTANCE module = packageModule();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    if (!registerClasses(module, icon)) return nullptr;
    auto state = new WindowState;
    state->ownCommandLine = commandLine;
    playerServices().trace("QuintaroUi: started with: %s", commandLine.c_str());
    HWND window = CreateWindowExA(0, PLAYER_WINDOW_CLASS, PLAYER_WINDOW_TITLE, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 720, 540, nullptr, nullptr, module, state);
    if (!window) {
        delete state;
        return nullptr;
    }
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Opened from the loop, once the window stands.
    PostMessageA(window, WM_OPEN_COMMAND_LINE, 0, 0);
    return window;
}

// Posted rather than sent, so the texts are rebuilt after the language change is complete.
void requestPlayerWindowRefresh(HWND window) {
    if (window) PostMessageA(window, WM_REFRESH_TEXTS, 0, 0);
}

// Called from the message loop before translation. It takes key messages for the window or its
// children that have an action, returning true so the message is not dispatched. Keys without an
// action pass on to the controls.
bool handlePlayerKey(HWND window, const MSG& message) {
    if (message.message != WM_KEYDOWN && message.message != WM_KEYUP) return false;
    if (message.hwnd != window && !IsChild(window, message.hwnd)) return false;
    WindowState* state = stateOf(window);
    if (!state) return false;
    if (keyAction(unsigned(message.wParam), state->session.isOpen() && state->session.isDvd()) == PlayerAction::None)
        return false;
    onKey(window, *state, message.message, message.wParam);
    return true;
}
