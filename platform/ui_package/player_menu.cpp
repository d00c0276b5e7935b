/*
 * Builds the player's menu bar and, each time a menu opens, brings it in line with the session.
 * createPlayerMenu lays out a File menu and a Play menu whose Audio and Subtitle submenus start
 * with a greyed placeholder. updatePlayerMenu finds those submenus again by position, greys or
 * enables commands by what is open, and rebuilds both stream lists from the session. Its positions
 * only hold for the layout createPlayerMenu makes, so the two must change together.
 */
#include "player_menu.h"

#include "ui_strings.h"

namespace {

// Play is the second popup on the bar; inside it Play/Pause, Stop and a separator take positions 0
// to 2, which puts Audio at 3 and Subtitle at 4.
constexpr int PLAY_MENU_POSITION = 1;
// Positions inside the Play menu.
constexpr int AUDIO_POSITION = 3, SUBTITLE_POSITION = 4;

// Removes the front item until none remain, so each update refills the submenu from empty.
void clear(HMENU menu) {
    while (GetMenuItemCount(menu) > 0) DeleteMenu(menu, 0, MF_BYPOSITION);
}

// A greyed item with id 0 that stands in for an empty list, so the submenu never opens blank.
void addNone(HMENU menu) { AppendMenuA(menu, MF_STRING | MF_GRAYED, 0, uiStrMenuNoStreams.getText()); }

}  // namespace

HMENU createPlayerMenu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, CMD_OPEN_FILE, uiStrMenuOpenFile.getText());
    AppendMenuA(file, MF_STRING, CMD_OPEN_DVD, uiStrMenuOpenDvd.getText());
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, CMD_SNAPSHOT, uiStrMenuSnapshot.getText());
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, CMD_EXIT, uiStrMenuExit.getText());
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), uiStrMenuFile.getText());

    HMENU play = CreatePopupMenu();
    AppendMenuA(play, MF_STRING, CMD_PLAY_PAUSE, uiStrMenuPlayPause.getText());
    AppendMenuA(play, MF_STRING, CMD_STOP, uiStrMenuStop.getText());
    AppendMenuA(play, MF_SEPARATOR, 0, nullptr);
    HMENU audio = CreatePopupMenu(), subtitle = CreatePopupMenu();
    addNone(audio);
    addNone(subtitle);
    AppendMenuA(play, MF_POPUP, reinterpret_cast<UINT_PTR>(audio), uiStrMenuAudioStream.getText());
    AppendMenuA(play, MF_POPUP, reinterpret_cast<UINT_PTR>(subtitle), uiStrMenuSubtitleStream.getText());
    AppendMenuA(play, MF_STRING, CMD_CAPTIONS, uiStrMenuCaptions.getText());
    AppendMenuA(play, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(play, MF_STRING, CMD_FULL_SCREEN, uiStrMenuFullScreen.getText());
    AppendMenuA(play, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(play, MF_STRING, CMD_MAIN_TITLE, uiStrMenuMainTitle.getText());
    AppendMenuA(play, MF_STRING, CMD_SAVE_BOOKMARK, uiStrMenuSaveBookmark.getText());
    AppendMenuA(play, MF_STRING, CMD_LOAD_BOOKMARK, uiStrMenuLoadBookmark.getText());
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(play), uiStrMenuPlay.getText());
    return bar;
}

void updatePlayerMenu(HMENU bar, PlaybackSession& session) {
    HMENU play = GetSubMenu(bar, PLAY_MENU_POSITION);
    if (!play) return;
    // Play/Pause and Stop need an engine; snapshot also needs one that reports it can take a
    // picture.
    UINT openState = session.isOpen() ? MF_ENABLED : MF_GRAYED;
    EnableMenuItem(bar, CMD_PLAY_PAUSE, MF_BYCOMMAND | openState);
    EnableMenuItem(bar, CMD_STOP, MF_BYCOMMAND | openState);
    EnableMenuItem(bar, CMD_SNAPSHOT,
                   MF_BYCOMMAND | (session.engine() && session.engine()->canSnapshot() ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(bar, CMD_CAPTIONS, MF_BYCOMMAND | (session.captionsOn() ? MF_CHECKED : MF_UNCHECKED));
    DvdPlaybackEngine* disc = session.dvdEngine();
    UINT discState = disc ? MF_ENABLED : MF_GRAYED;
    // Bookmarks need only an open disc, while the main title also needs the disc to report one
    // (getMainTitle non-zero).
    EnableMenuItem(bar, CMD_MAIN_TITLE, MF_BYCOMMAND | (disc && disc->getMainTitle() ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(bar, CMD_SAVE_BOOKMARK, MF_BYCOMMAND | discState);
    EnableMenuItem(bar, CMD_LOAD_BOOKMARK, MF_BYCOMMAND | discState);

    HMENU audio = GetSubMenu(play, AUDIO_POSITION);
    clear(audio);
    std::vector<StreamEntry> streams = session.audioStreams();
    // Ids run from 1200 to 1263, so at most 64 streams are listed and any beyond are left out;
    // with two streams the items get 1200 and 1201, and the current one is checked.
    for (size_t i = 0; i < streams.size() && CMD_AUDIO_STREAM_FIRST + i <= CMD_AUDIO_STREAM_LAST; ++i)
        AppendMenuA(audio, MF_STRING | (streams[i].current ? MF_CHECKED : 0), CMD_AUDIO_STREAM_FIRST + UINT(i),
                    streams[i].name.c_str());
    if (streams.empty()) addNone(audio);

    // Files carry no subtitle streams the engine can list; a disc's come after "Off".
    HMENU subtitle = GetSubMenu(play, SUBTITLE_POSITION);
    clear(subtitle);
    std::vector<StreamEntry> subtitles = session.subtitleStreams();
    if (subtitles.empty()) {
        addNone(subtitle);
        return;
    }
    // Off is checked only when no listed stream is current; with one stream shown, that stream is
    // checked and Off is not.
    bool anyShown = false;
    for (const StreamEntry& entry : subtitles) anyShown = anyShown || entry.current;
    AppendMenuA(subtitle, MF_STRING | (anyShown ? 0 : MF_CHECKED), CMD_SUBTITLE_OFF, uiStrMenuSubtitleOff.getText());
    // Stream i gets id 1301 + i, capped at 1364 like the audio list.
    for (size_t i = 0; i < subtitles.size() && CMD_SUBTITLE_FIRST + i <= CMD_SUBTITLE_LAST; ++i)
        AppendMenuA(subtitle, MF_STRING | (subtitles[i].current ? MF_CHECKED : 0), CMD_SUBTITLE_FIRST + UINT(i),
                    subtitles[i].name.c_str());
}
