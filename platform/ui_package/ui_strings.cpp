/*
 * Defines the package's user-visible texts as global LocalizedString objects. Each one is
 * constructed with the same StringChain, and Nx_ConnectPackage later passes that chain's head to
 * the player's addStrings.
 */
#include "ui_strings.h"

// The chain is a function-local static marked constinit with a null head, so it is
// constant-initialized before any dynamic initialization. Any LocalizedString, in this file or
// another, that calls this during its own construction therefore finds a ready chain, whatever the
// order of static initialization.
StringChain& uiStringChain() {
    static constinit StringChain chain{nullptr};
    return chain;
}

LocalizedString uiStrStartedWith(uiStringChain(), "Started with:");
LocalizedString uiStrHandedOver(uiStringChain(), "Handed over by a later start:");
LocalizedString uiStrNoCommandLine(uiStringChain(), "(no command line)");
LocalizedString uiStrNothingPlayed(uiStringChain(), "Open a file or a DVD folder, or drop a file here.");

// In these menu texts, the character after '&' is the item's keyboard mnemonic; a literal
// ampersand would have to be written as '&&'.
LocalizedString uiStrMenuFile(uiStringChain(), "&File");
LocalizedString uiStrMenuOpenFile(uiStringChain(), "&Open file...");
LocalizedString uiStrMenuOpenDvd(uiStringChain(), "Open &DVD folder...");
LocalizedString uiStrMenuSnapshot(uiStringChain(), "S&napshot");
LocalizedString uiStrMenuExit(uiStringChain(), "E&xit");
LocalizedString uiStrMenuPlay(uiStringChain(), "&Play");
// The text after '\t' is the shortcut that the menu shows right-aligned. A translation must keep
// the tab, or the shortcut runs into the label.
LocalizedString uiStrMenuPlayPause(uiStringChain(), "&Play/Pause\tSpace");
LocalizedString uiStrMenuStop(uiStringChain(), "&Stop");
LocalizedString uiStrMenuFullScreen(uiStringChain(), "&Full screen\tF");
LocalizedString uiStrMenuCaptions(uiStringChain(), "&Captions\tC");
LocalizedString uiStrMenuAudioStream(uiStringChain(), "&Audio stream");
LocalizedString uiStrMenuSubtitleStream(uiStringChain(), "S&ubtitle stream");
LocalizedString uiStrMenuSubtitleOff(uiStringChain(), "Off");
LocalizedString uiStrMenuNoStreams(uiStringChain(), "(none)");
// Holds a %d conversion, so a text given for it must stay a format that takes exactly one integer.
LocalizedString uiStrStreamNumber(uiStringChain(), "Stream %d");
LocalizedString uiStrMenuMainTitle(uiStringChain(), "&Main title");
LocalizedString uiStrMenuSaveBookmark(uiStringChain(), "Save &bookmark");
LocalizedString uiStrMenuLoadBookmark(uiStringChain(), "&Resume bookmark");

LocalizedString uiStrDvdNotAvailable(uiStringChain(), "DVD playback is not available in this version.");
LocalizedString uiStrFileNotAvailable(uiStringChain(), "File playback is not available in this version.");
LocalizedString uiStrCannotPlay(uiStringChain(), "This file cannot be played.");
LocalizedString uiStrNowPlaying(uiStringChain(), "Playing:");
// Adjacent literals join into one text. The escaped quotes show the '?' that stands in for
// characters the code page lacks.
LocalizedString uiStrPathNotAnsi(uiStringChain(),
                                 "Its name or folder holds characters this system's code page lacks (shown as "
                                 "\"?\"): rename them or move the file to open it.");
LocalizedString uiStrNotADvdFolder(uiStringChain(), "This folder holds no VIDEO_TS folder.");
LocalizedString uiStrSnapshotSaved(uiStringChain(), "Snapshot saved:");
LocalizedString uiStrSnapshotFailed(uiStringChain(), "The snapshot could not be saved.");
LocalizedString uiStrPlaybackEnded(uiStringChain(), "Playback ended.");
LocalizedString uiStrDvdError(uiStringChain(), "The disc was closed after an error.");
LocalizedString uiStrBookmarkSaved(uiStringChain(), "Bookmark saved.");
LocalizedString uiStrBookmarkNotSaved(uiStringChain(), "The bookmark could not be saved.");
LocalizedString uiStrBookmarkNotLoaded(uiStringChain(), "This disc has no bookmark to resume.");
LocalizedString uiStrNoSuchTitle(uiStringChain(), "The disc has no such title.");
// The message itself spells out the expected start place form, so a translation should keep
// '/dvdpos TITLE#HH:MM:SS' as it is.
LocalizedString uiStrStartPlaceNotUnderstood(uiStringChain(),
                                             "The start place (/dvdpos TITLE#HH:MM:SS) was not understood.");
LocalizedString uiStrStartPlacePastTitleEnd(uiStringChain(),
                                            "The title is shorter than the start place: it plays from its start.");
LocalizedString uiStrVolume(uiStringChain(), "Volume");
LocalizedString uiStrFilterMedia(uiStringChain(), "Media files");
LocalizedString uiStrFilterAll(uiStringChain(), "All files");
LocalizedString uiStrChooseDvdFolder(uiStringChain(), "Choose a DVD's VIDEO_TS folder (or the disc holding it)");
