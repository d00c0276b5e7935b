// What a path names for the player, and the names it makes. Portable; paths
// are Windows paths ('\' or '/' between names, compared without case).
#pragma once

#include <cstdint>
#include <string>

// The disc folder to hand the DVD engine when the path names a "VIDEO_TS"
// folder (with or without a final separator) or the "VIDEO_TS.IFO" in one;
// empty for anything else.
std::string dvdFolderOf(const std::string& path);

// The folder part of a path, without its final separator; empty without one.
std::string folderOf(const std::string& path);

// The last name of a path (the file name), or the path when it has no separator.
std::string lastNameOf(const std::string& path);

// A snapshot's file name: the file's name without its extension (characters
// a file name cannot hold made '_'), then the position as HH-MM-SS, ".bmp".
// A DVD (a folder path) is named "DVD".
std::string snapshotFileName(const std::string& mediaPath, bool dvd, int positionSeconds);

// The bookmark file of a disc: its 64-bit disc id in 16 hex digits, ".dvdbookmark".
std::string bookmarkFileName(uint64_t discId);

// The index after current in a list of count streams, wrapping; with
// offAfterLast the step after the last stream gives -1 (off) and the one
// after -1 gives 0. count 0 gives -1.
int nextStreamIndex(int current, int count, bool offAfterLast);
