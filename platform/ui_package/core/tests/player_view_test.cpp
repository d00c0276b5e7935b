/*
 * Table-driven checks of the player's portable helpers: time text, fitting the picture into the
 * video area, mapping window points onto video pixels, keys to actions for files and discs,
 * clamped volume and seek steps, and path helpers for disc folders, snapshot and bookmark names,
 * and stream cycling.
 */
#include <gtest/gtest.h>

#include "key_actions.h"
#include "media_paths.h"
#include "time_text.h"
#include "video_fit.h"

namespace {

TEST(TimeText, Forms) {
    struct {
        int seconds;
        const char* text;
    } cases[] = {{0, "0:00"},       {9, "0:09"},         {61, "1:01"}, {3599, "59:59"},
                 {3600, "1:00:00"}, {36061, "10:01:01"}, {-5, "0:00"}};
    for (auto& c : cases) EXPECT_EQ(formatPlayTime(c.seconds), c.text) << c.seconds;
    // Both sides take the form of the longer one: a duration of 3700 s gives "0:01:05" for a
    // position of 65 s.
    EXPECT_EQ(formatPositionText(3, 10), "0:03 / 0:10");
    EXPECT_EQ(formatPositionText(65, 3700), "0:01:05 / 1:01:40");
    EXPECT_EQ(formatPositionText(0, 1), "0:00 / 0:01");
}

struct FitCase {
    const char* name;
    int areaW, areaH, videoW, videoH, aspectX, aspectY;
    FitRect expected;
};

// Take the first row. 800*3 = 2400 is more than 450*4 = 1800, so the height bounds the picture:
// width (1800+1)/3 = 600, left (800-600)/2 = 100. For the thin area the width rounds to (4+1)/3 =
// 1 and sits at (1000-1)/2 = 499.
const FitCase fitCases[] = {
    {"4:3 DVD in a wide area: bars left and right", 800, 450, 720, 576, 4, 3, {100, 0, 600, 450}},
    {"16:9 DVD in a 4:3 area: bars above and below", 640, 480, 720, 576, 16, 9, {0, 60, 640, 360}},
    {"square pixels without an aspect", 640, 480, 352, 288, 0, 0, {26, 0, 587, 480}},
    {"exact fit", 704, 576, 704, 576, 704, 576, {0, 0, 704, 576}},
    {"nothing known: the whole area", 300, 200, 0, 0, 0, 0, {0, 0, 300, 200}},
    {"empty area", 0, 0, 720, 576, 4, 3, {0, 0, 0, 0}},
    {"a thin area keeps one pixel", 1000, 1, 720, 576, 4, 3, {499, 0, 1, 1}},
};

TEST(VideoFit, Cases) {
    for (const FitCase& c : fitCases) {
        SCOPED_TRACE(c.name);
        FitRect r = fitPicture(c.areaW, c.areaH, c.videoW, c.videoH, c.aspectX, c.aspectY);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
    }
}

// Points are clamped into the window before scaling. 599 of 600 maps to 599*720/600 = 718, and 700
// does the same. A window of size 0 returns the point as given.
TEST(VideoFit, WindowPointsInVideoPixels) {
    struct {
        int x, y, winW, winH, vidW, vidH, outX, outY;
    } cases[] = {
        {0, 0, 600, 450, 720, 576, 0, 0},         {300, 225, 600, 450, 720, 576, 360, 288},
        {599, 449, 600, 450, 720, 576, 718, 574}, {700, 500, 600, 450, 720, 576, 718, 574},
        {-20, -3, 600, 450, 720, 576, 0, 0},      {50, 60, 0, 0, 720, 576, 50, 60},
    };
    for (auto& c : cases) {
        int x = -1, y = -1;
        windowToVideo(c.x, c.y, c.winW, c.winH, c.vidW, c.vidH, &x, &y);
        EXPECT_EQ(x, c.outX) << c.x;
        EXPECT_EQ(y, c.outY) << c.y;
    }
}

// On a disc the arrows and Return go to the disc's menus. With a file, Return and Q do nothing.
TEST(KeyActions, FilesAndDiscs) {
    struct {
        unsigned key;
        PlayerAction file, dvd;
    } cases[] = {
        {KEY_SPACE, PlayerAction::PlayPause, PlayerAction::PlayPause},
        {KEY_LEFT, PlayerAction::SeekBack, PlayerAction::DvdMenuKey},
        {KEY_RIGHT, PlayerAction::SeekForward, PlayerAction::DvdMenuKey},
        {KEY_UP, PlayerAction::VolumeUp, PlayerAction::DvdMenuKey},
        {KEY_DOWN, PlayerAction::VolumeDown, PlayerAction::DvdMenuKey},
        {KEY_RETURN, PlayerAction::None, PlayerAction::DvdMenuKey},
        {'A', PlayerAction::NextAudioStream, PlayerAction::NextAudioStream},
        {'S', PlayerAction::NextSubtitleStream, PlayerAction::NextSubtitleStream},
        {'C', PlayerAction::ToggleCaptions, PlayerAction::ToggleCaptions},
        {'F', PlayerAction::ToggleFullScreen, PlayerAction::ToggleFullScreen},
        {KEY_ESCAPE, PlayerAction::LeaveFullScreen, PlayerAction::LeaveFullScreen},
        {'Q', PlayerAction::None, PlayerAction::None},
    };
    for (auto& c : cases) {
        EXPECT_EQ(keyAction(c.key, false), c.file) << c.key;
        EXPECT_EQ(keyAction(c.key, true), c.dvd) << c.key;
    }
}

// Volume stops at 250 and 0. Seeking stops at 0 and at the duration, and a duration of 0 sets no
// upper bound: 55 + 10 gives 65.
TEST(KeyActions, StepsStayInRange) {
    EXPECT_EQ(steppedVolume(245, VOLUME_STEP), 250);
    EXPECT_EQ(steppedVolume(5, -VOLUME_STEP), 0);
    EXPECT_EQ(steppedVolume(100, VOLUME_STEP), 110);
    EXPECT_EQ(steppedPosition(4, -SEEK_STEP_SECONDS, 60), 0);
    EXPECT_EQ(steppedPosition(55, SEEK_STEP_SECONDS, 60), 60);
    EXPECT_EQ(steppedPosition(55, SEEK_STEP_SECONDS, 0), 65);
}

// Only a folder named VIDEO_TS, or its VIDEO_TS.IFO, in any case and with either slash, gives a
// folder. Its trailing slash is dropped; other files inside it, and a bare name, give empty text.
TEST(MediaPaths, DvdFolders) {
    struct {
        const char* path;
        const char* folder;
    } cases[] = {
        {"E:\\VIDEO_TS\\VIDEO_TS.IFO", "E:\\VIDEO_TS"},
        {"E:\\VIDEO_TS", "E:\\VIDEO_TS"},
        {"E:\\VIDEO_TS\\", "E:\\VIDEO_TS"},
        {"Z:\\media\\dvd\\basic\\video_ts\\Video_Ts.ifo", "Z:\\media\\dvd\\basic\\video_ts"},
        {"Z:/media/VIDEO_TS/", "Z:/media/VIDEO_TS"},
        {"E:\\VIDEO_TS\\VTS_01_1.VOB", ""},
        {"E:\\other\\VIDEO_TS.IFO", ""},
        {"E:\\MPEGAV\\AVSEQ01.DAT", ""},
        {"VIDEO_TS.IFO", ""},
        {"E:\\", ""},
        {"", ""},
    };
    for (auto& c : cases) EXPECT_EQ(dvdFolderOf(c.path), c.folder) << c.path;
}

TEST(MediaPaths, FoldersAndNames) {
    EXPECT_EQ(folderOf("C:\\clips\\a.mpg"), "C:\\clips");
    EXPECT_EQ(folderOf("C:\\a.mpg"), "C:\\");
    EXPECT_EQ(folderOf("a.mpg"), "");
    EXPECT_EQ(lastNameOf("C:\\clips\\a.mpg"), "a.mpg");
    EXPECT_EQ(lastNameOf("a.mpg"), "a.mpg");
}

// Seconds become HH-MM-SS, so 3723 gives 01-02-03 and negatives give 00-00-00. A disc is named
// "DVD", an empty path is named "snapshot", and a leading dot is kept as part of the name.
TEST(MediaPaths, SnapshotNames) {
    EXPECT_EQ(snapshotFileName("C:\\clips\\movie.vob", false, 3723), "movie 01-02-03.bmp");
    EXPECT_EQ(snapshotFileName("C:\\my.clips\\movie", false, 0), "movie 00-00-00.bmp");
    EXPECT_EQ(snapshotFileName("C:\\clips\\.hidden", false, 5), ".hidden 00-00-05.bmp");
    EXPECT_EQ(snapshotFileName("E:\\VIDEO_TS", true, 61), "DVD 00-01-01.bmp");
    EXPECT_EQ(snapshotFileName("", false, -4), "snapshot 00-00-00.bmp");
}

TEST(MediaPaths, BookmarkFileNamesTheDiscId) {
    // The disc id is written as 16 uppercase hex digits, zero-padded.
    EXPECT_EQ(bookmarkFileName(0x0123456789ABCDEFull), "0123456789ABCDEF.dvdbookmark");
    EXPECT_EQ(bookmarkFileName(1), "0000000000000001.dvdbookmark");
}

// With the third argument true, the cycle passes through -1 after the last stream. With no streams
// the result is -1.
TEST(MediaPaths, NextStream) {
    EXPECT_EQ(nextStreamIndex(0, 2, false), 1);
    EXPECT_EQ(nextStreamIndex(1, 2, false), 0);
    EXPECT_EQ(nextStreamIndex(-1, 2, false), 0);
    EXPECT_EQ(nextStreamIndex(1, 2, true), -1);
    EXPECT_EQ(nextStreamIndex(-1, 2, true), 0);
    EXPECT_EQ(nextStreamIndex(0, 0, false), -1);
}

}  // namespace
