// Every kind of file played to its end in the real Quintaro.exe under Wine,
// with QuintaroUi.dll and both filters: the player started with /close
// exits by itself at the end, its trace (through the debug viewer) names
// the filters the graph held, and its window is driven by messages as a
// person would drive it (the A key and the audio menu).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../player_menu.h"
#include "player_process.h"

using namespace playertest;

namespace {

struct FileCase {
    const char* name;
    const char* file;
    // Filters the graph must hold; the video renderer is absent for sound alone.
    std::vector<const char*> filters;
    bool video;
};

const char* const kVideoRenderer = "Video Renderer";
const char* const kSoundRenderer = "Default DirectSound Device";
// The engine adds these without a name: their classes.
const char* const kSplitter = "{3AE86B20-7BE8-11D1-ABE6-00A0C905F375}";
const char* const kVideoDecoder = "{8C36E50C-1818-4B65-91BC-39E56E94A6AD}";
const char* const kAudioDecoder = "{DB791313-CABB-461C-B74A-4CDC16D1E236}";

const FileCase fileCases[] = {
    {"MPEG-2 program stream, two AC-3 streams",
     "two_audio.vob",
     {kSplitter, kVideoDecoder, kAudioDecoder, kVideoRenderer, kSoundRenderer},
     true},
    {"MPEG-2 elementary stream", "dvd_program.video.m2v", {kSplitter, kVideoDecoder, kVideoRenderer}, true},
    {"MPEG-1 system stream", "player\\mpeg1.mpg", {kVideoRenderer, kSoundRenderer}, true},
    {"video CD file", "player\\AVSEQ01.DAT", {kVideoRenderer, kSoundRenderer}, true},
    {"AVI", "player\\clip.avi", {kVideoRenderer, kSoundRenderer}, true},
    {"MP3", "player\\tone.mp3", {kSoundRenderer}, false},
};

class PlayToTheEnd : public testing::TestWithParam<FileCase> {};

TEST_P(PlayToTheEnd, ExitsAtTheEndWithTheExpectedRenderers) {
    const FileCase& c = GetParam();
    tracedFrom = traced().size();
    auto process = start(player(), "/close \"" + media(c.file) + "\"");
    ASSERT_TRUE(waitForLine("QuintaroUi playback: graph: ", 60000)) << "not opened: " << c.file;
    std::string graph = lineStarting("QuintaroUi playback: graph: ");
    for (const char* filter : c.filters) EXPECT_NE(graph.find(filter), std::string::npos) << filter << " in " << graph;
    // Class-2 files go through the splitter and the own decoders, never around them.
    if (c.filters.size() > 3) {
        EXPECT_EQ(graph.find("GStreamer"), std::string::npos) << graph;
    }
    if (!c.video) {
        EXPECT_EQ(graph.find(kVideoRenderer), std::string::npos) << graph;
    }
    EXPECT_NE(lineStarting(c.video ? "QuintaroUi playback: video window attached (video"
                                   : "QuintaroUi playback: video window attached (no video"),
              "");
    // A few seconds of media: the end comes, and /close ends the player.
    EXPECT_EQ(process->exitCode(60000), 0) << c.file;
    if (HasFailure())
        for (const std::string& line : sinceMark()) std::printf("traced: %s\n", line.c_str());
    std::string complete = lineStarting("QuintaroUi playback: complete at ");
    ASSERT_NE(complete, "") << "no end reported";
    int position = -1, duration = -1;
    ASSERT_EQ(std::sscanf(complete.c_str(), "QuintaroUi playback: complete at %d of %d s", &position, &duration), 2);
    // An elementary stream has no duration to report: it reads 1.
    EXPECT_GE(duration, 1) << complete;
    EXPECT_GE(position, duration - 1) << complete;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PlayToTheEnd, testing::ValuesIn(fileCases),
                         [](const testing::TestParamInfo<FileCase>& info) {
                             std::string name;
                             for (const char* p = info.param.file; *p; ++p)
                                 if (isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(PlayerWindow, SwitchesTheAudioStreamByKeyAndByMenu) {
    tracedFrom = traced().size();
    auto process = start(player(), "/close " + media("two_audio.vob"));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing two_audio.vob", 60000));
    HWND window = playerWindow();
    ASSERT_NE(window, nullptr);
    char title[128] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Quintaro - two_audio.vob");
    PostMessageA(window, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(waitForLine("QuintaroUi playback: audio stream 1", 5000));
    // The menu lists both and takes the first back.
    PostMessageA(window, WM_COMMAND, CMD_AUDIO_STREAM_FIRST, 0);
    EXPECT_TRUE(waitForLine("QuintaroUi playback: audio stream 0", 5000));
    EXPECT_EQ(process->exitCode(60000), 0);
    EXPECT_NE(lineStarting("QuintaroUi playback: complete at "), "");
}

// Our own graph: Wine's GStreamer graphs never finish again after the
// engine's seek to the start while they run.
TEST(PlayerWindow, StopsAtTheEndAndOnStopAndStillCloses) {
    for (const char* file : {"two_audio.vob", "dvd_program.vob"}) {
        SCOPED_TRACE(file);
        tracedFrom = traced().size();
        auto process = start(player(), media(file));
        ASSERT_TRUE(waitForLine("QuintaroUi playback: playing ", 60000));
        HWND window = playerWindow();
        ASSERT_NE(window, nullptr);
        PostMessageA(window, WM_COMMAND, CMD_STOP, 0);
        PostMessageA(window, WM_COMMAND, CMD_PLAY_PAUSE, 0);
        // Without /close the player stays at the end, stopped at the start.
        ASSERT_TRUE(waitForLine("QuintaroUi playback: complete at ", 60000));
        Sleep(1500);
        char time[64] = {};
        GetWindowTextA(GetDlgItem(window, 102), time, sizeof time);
        EXPECT_EQ(std::string(time).rfind("0:00 / ", 0), 0u) << time;
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(process->exitCode(20000), 0);
    }
}

TEST(PlayerWindow, ASnapshotOfAProgramStreamIsA24BitPictureOfItsSize) {
    tracedFrom = traced().size();
    auto process = start(player(), "/close " + media("two_audio.vob"));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing two_audio.vob", 60000));
    HWND window = playerWindow();
    ASSERT_NE(window, nullptr);
    Sleep(500);  // a frame decoded
    PostMessageA(window, WM_COMMAND, CMD_SNAPSHOT, 0);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: Snapshot saved: ", 10000));
    std::string file = lineStarting("QuintaroUi playback: Snapshot saved: ").substr(37);
    EXPECT_NE(file.find("\\Quintaro\\two_audio "), std::string::npos) << file;
    HANDLE bitmap = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(bitmap, INVALID_HANDLE_VALUE) << file;
    BITMAPFILEHEADER header{};
    BITMAPINFOHEADER info{};
    DWORD got = 0;
    ReadFile(bitmap, &header, sizeof header, &got, nullptr);
    ReadFile(bitmap, &info, sizeof info, &got, nullptr);
    DWORD size = GetFileSize(bitmap, nullptr);
    CloseHandle(bitmap);
    EXPECT_EQ(header.bfType, 0x4D42);
    EXPECT_EQ(info.biWidth, 352);
    EXPECT_EQ(info.biHeight, 288);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(size, header.bfOffBits + 352u * 3 * 288);
    EXPECT_EQ(process->exitCode(60000), 0);
    DeleteFileA(file.c_str());
}

}  // namespace
