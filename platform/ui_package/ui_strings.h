// The package's user-visible texts, registered with the player's languages.
#pragma once

#include "../../player/framework/localized_string.h"

StringChain& uiStringChain();

extern LocalizedString uiStrStartedWith, uiStrHandedOver, uiStrNoCommandLine, uiStrNothingPlayed;

// Menus.
extern LocalizedString uiStrMenuFile, uiStrMenuOpenFile, uiStrMenuOpenDvd, uiStrMenuSnapshot, uiStrMenuExit;
extern LocalizedString uiStrMenuPlay, uiStrMenuPlayPause, uiStrMenuStop, uiStrMenuFullScreen, uiStrMenuCaptions;
extern LocalizedString uiStrMenuAudioStream, uiStrMenuSubtitleStream, uiStrMenuSubtitleOff, uiStrMenuNoStreams;
extern LocalizedString uiStrStreamNumber;
extern LocalizedString uiStrMenuMainTitle, uiStrMenuSaveBookmark, uiStrMenuLoadBookmark;

// Messages in the video area.
extern LocalizedString uiStrDvdNotAvailable, uiStrFileNotAvailable, uiStrCannotPlay, uiStrNotADvdFolder;
// The path reached the player with characters of no ANSI code page ("?").
extern LocalizedString uiStrPathNotAnsi;
extern LocalizedString uiStrNowPlaying;
extern LocalizedString uiStrSnapshotSaved, uiStrSnapshotFailed, uiStrPlaybackEnded, uiStrDvdError;
extern LocalizedString uiStrBookmarkSaved, uiStrBookmarkNotSaved, uiStrBookmarkNotLoaded, uiStrNoSuchTitle;
extern LocalizedString uiStrStartPlaceNotUnderstood, uiStrStartPlacePastTitleEnd;
extern LocalizedString uiStrVolume, uiStrFilterMedia, uiStrFilterAll, uiStrChooseDvdFolder;
