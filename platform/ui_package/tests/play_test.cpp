// Every kind of file played to its end in the real Quintaro.exe under Wine,
// with QuintaroUi.dll and both filters: the player started with /close
// exits by itself at the end, its trace (through the debug viewer) names
// the filters the graph held, and its window is driven by messages as a
// person would drive it (the A key and the audio menu).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../player_menu.h"
#include "player_process.h"
#include "screen_shot.h"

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

// Stopped while playing and played again, each file plays to its end:
// through our own splitter and through Wine's GStreamer splitter.
TEST(PlayerWindow, StopsAtTheEndAndOnStopAndStillCloses) {
    for (const char* file : {"two_audio.vob", "dvd_program.vob", "player\\mpeg1.mpg"}) {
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
        char time[64] = {};
        EXPECT_TRUE(waitFor(
            [&] {
                GetWindowTextA(GetDlgItem(window, 102), time, sizeof time);
                return std::string(time).rfind("0:00 / ", 0) == 0;
            },
            30000))
            << "the time display did not go back to the start: " << time;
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

// What the screen shows of a window's client area, as 8-bit RGB rows top down.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

Picture captureClientArea(HWND window) {
    playertest::ScreenImage screen = playertest::captureClient(window);
    Picture shot;
    shot.width = screen.width;
    shot.height = screen.height;
    shot.rgb.resize(screen.bgr.size());
    for (size_t i = 0; i + 2 < screen.bgr.size(); i += 3)
        for (int c = 0; c < 3; ++c) shot.rgb[i + c] = screen.bgr[i + 2 - c];
    return shot;
}

Picture readReference(const std::string& path, int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(size_t(width) * height * 3);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD got = 0;
    if (file != INVALID_HANDLE_VALUE) {
        ReadFile(file, picture.rgb.data(), DWORD(picture.rgb.size()), &got, nullptr);
        CloseHandle(file);
    }
    if (got != picture.rgb.size()) picture.width = picture.height = 0;
    return picture;
}

struct Box {
    int left, top, right, bottom;
};

// Where the picture lies in the area: every block is brighter than the black around it.
Box brightBox(const Picture& shot) {
    Box box = {shot.width, shot.height, 0, 0};
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const unsigned char* p = shot.at(x, y);
            if (std::max({p[0], p[1], p[2]}) < 60) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    return box;
}

// Mean colour of the inner half of block (column, row) of a 3 x 2 grid over a rectangle of the picture.
std::vector<double> blockMean(const Picture& picture, const Box& at, int column, int row) {
    double width = (at.right - at.left) / 3.0, height = (at.bottom - at.top) / 2.0;
    int x0 = int(at.left + (column + 0.25) * width), x1 = int(at.left + (column + 0.75) * width);
    int y0 = int(at.top + (row + 0.25) * height), y1 = int(at.top + (row + 0.75) * height);
    std::vector<double> sum(3, 0.0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += picture.at(x, y)[c];
    for (double& value : sum) value /= double(x1 - x0) * (y1 - y0);
    return sum;
}

// The picture fills the area's width or height at its display shape, centred,
// and each block has the colour of ffmpeg's decode.
void expectPictureInArea(HWND area, const Picture& reference, double shape) {
    Picture shot = captureClientArea(area);
    ASSERT_GT(shot.width, 0);
    Box box = brightBox(shot);
    ASSERT_LT(box.left, box.right) << "nothing drawn in the " << shot.width << "x" << shot.height << " area";
    int width = box.right - box.left, height = box.bottom - box.top;
    SCOPED_TRACE(testing::Message() << "picture at " << box.left << "," << box.top << " " << width << "x" << height
                                    << " in a " << shot.width << "x" << shot.height << " area");
    EXPECT_NEAR(double(width) / height, shape, shape * 0.02);
    EXPECT_TRUE(width >= shot.width - 2 || height >= shot.height - 2);
    EXPECT_NEAR(box.left, shot.width - box.right, 2);
    EXPECT_NEAR(box.top, shot.height - box.bottom, 2);
    const Box whole = {0, 0, reference.width, reference.height};
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            std::vector<double> want = blockMean(reference, whole, column, row),
                                got = blockMean(shot, box, column, row);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], want[c], 8.0) << "block " << column << "," << row << " channel " << c;
        }
}

struct PictureCase {
    const char* file;
    int width, height;
    double shape;
};

class PictureOnScreen : public testing::TestWithParam<PictureCase> {};

// Paused on a picture of flat blocks, then the window made wide and then
// tall: the screen shows the decoded picture at its shape each time.
TEST_P(PictureOnScreen, ShowsTheDecodedPictureAtItsShapeAfterResizing) {
    const PictureCase& c = GetParam();
    Picture reference = readReference(media(c.file) + ".rgb", c.width, c.height);
    ASSERT_EQ(reference.width, c.width) << "no reference decode";
    tracedFrom = traced().size();
    auto process = start(player(), media(c.file));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing ", 60000));
    HWND window = playerWindow();
    ASSERT_NE(window, nullptr);
    HWND area = FindWindowExA(window, nullptr, "QuintaroVideoArea", nullptr);
    ASSERT_NE(area, nullptr);
    Sleep(1500);
    PostMessageA(window, WM_COMMAND, CMD_PLAY_PAUSE, 0);
    Sleep(700);
    {
        SCOPED_TRACE("as opened");
        expectPictureInArea(area, reference, c.shape);
    }
    for (SIZE size : {SIZE{1000, 420}, SIZE{500, 600}}) {
        SCOPED_TRACE(testing::Message() << "window resized to " << size.cx << "x" << size.cy);
        SetWindowPos(window, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        Sleep(700);
        expectPictureInArea(area, reference, c.shape);
    }
    if (HasFailure())
        for (const std::string& line : sinceMark()) std::printf("traced: %s\n", line.c_str());
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process->exitCode(20000), 0);
}

INSTANTIATE_TEST_SUITE_P(OwnAndGStreamerDecoders, PictureOnScreen,
                         testing::Values(PictureCase{"player\\blocks.vob", 720, 576, 16.0 / 9.0},
                                         PictureCase{"player\\blocks.mpg", 320, 240, 4.0 / 3.0}),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             return std::string(strstr(info.param.file, ".vob") ? "Mpeg2ProgramStream"
                                                                                : "Mpeg1SystemStream");
                         });

unsigned char clampByte(double value) { return (unsigned char)(value < 0 ? 0 : value > 255 ? 255 : value + 0.5); }

// One 4:2:0 frame as RGB by BT.601 with studio swing, each chroma sample for its 2 x 2 pixels.
Picture rgbOf420(const unsigned char* frame, int width, int height) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(size_t(width) * height * 3);
    const unsigned char *luma = frame, *cb = frame + width * height, *cr = cb + width * height / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double l = 1.164 * (luma[y * width + x] - 16), u = cb[(y / 2) * (width / 2) + x / 2] - 128.0,
                   v = cr[(y / 2) * (width / 2) + x / 2] - 128.0;
            unsigned char* out = &picture.rgb[(size_t(y) * width + x) * 3];
            out[0] = clampByte(l + 1.596 * v);
            out[1] = clampByte(l - 0.813 * v - 0.391 * u);
            out[2] = clampByte(l + 2.018 * u);
        }
    return picture;
}

// The luma of a picture by BT.601 with studio swing, against a frame's luma plane.
double lumaPsnr(const Picture& picture, const unsigned char* luma) {
    double squares = 0;
    const size_t pixels = size_t(picture.width) * picture.height;
    for (size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = &picture.rgb[i * 3];
        double y = 16.0 + 0.257 * p[0] + 0.504 * p[1] + 0.098 * p[2];
        squares += (y - luma[i]) * (y - luma[i]);
    }
    double mse = squares / double(pixels);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

double psnr(const Picture& a, const Picture& b) {
    double squares = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        double d = double(a.rgb[i]) - b.rgb[i];
        squares += d * d;
    }
    double mse = squares / double(a.rgb.size());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Paused in the middle of a stream whose frames all differ (a counter and
// moving squares): the snapshot is the decoded frame on screen, the one of
// ffmpeg's decode that it matches best, and that frame lies where the pause
// came.
TEST(PlayerWindow, ASnapshotWhilePausedHoldsThePixelsOfTheDecodedFrame) {
    const int width = 720, height = 576, frameBytes = width * height * 3 / 2;
    std::vector<unsigned char> reference = fileBytes(media("dvd_program.video.ffmpeg.yuv"));
    ASSERT_GE(reference.size(), size_t(frameBytes) * 50) << "no reference decode";
    const int frames = int(reference.size() / frameBytes);
    tracedFrom = traced().size();
    auto process = start(player(), media("dvd_program.vob"));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing dvd_program.vob", 60000));
    HWND window = playerWindow();
    ASSERT_NE(window, nullptr);
    // The played seconds as the time display shows them ("M:SS / M:SS").
    auto shownSeconds = [&] {
        char time[64] = {};
        GetWindowTextA(GetDlgItem(window, 102), time, sizeof time);
        int minutes = 0, seconds = 0;
        return std::sscanf(time, "%d:%d", &minutes, &seconds) == 2 ? minutes * 60 + seconds : -1;
    };
    ASSERT_TRUE(waitFor([&] { return shownSeconds() >= 1; }, 60000)) << "the time display never showed 0:01";
    PostMessageA(window, WM_COMMAND, CMD_PLAY_PAUSE, 0);
    Sleep(500);
    PostMessageA(window, WM_COMMAND, CMD_SNAPSHOT, 0);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: Snapshot saved: ", 60000)) << "no snapshot was saved";
    // Paused before the snapshot (the window takes its messages in order);
    // the display has shown the paused place for a few of its updates.
    const int pausedAt = shownSeconds();
    std::string file = lineStarting("QuintaroUi playback: Snapshot saved: ").substr(37);
    std::vector<unsigned char> bitmap = fileBytes(file);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process->exitCode(20000), 0);
    DeleteFileA(file.c_str());
    ASSERT_GT(bitmap.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) << file;
    auto header = reinterpret_cast<const BITMAPFILEHEADER*>(bitmap.data());
    auto info = reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.data() + sizeof(BITMAPFILEHEADER));
    ASSERT_EQ(info->biWidth, width);
    ASSERT_EQ(info->biHeight, height);  // bottom-up
    ASSERT_EQ(info->biBitCount, 24);
    ASSERT_EQ(bitmap.size(), header->bfOffBits + size_t(width) * 3 * height);
    Picture shot;
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* bgr = &bitmap[header->bfOffBits + (size_t(height - 1 - y) * width + x) * 3];
            unsigned char* out = &shot.rgb[(size_t(y) * width + x) * 3];
            out[0] = bgr[2];
            out[1] = bgr[1];
            out[2] = bgr[0];
        }
    int best = -1;
    double bestPsnr = 0, nextBest = 0;
    for (int n = 0; n < frames; ++n) {
        double value = psnr(shot, rgbOf420(&reference[size_t(n) * frameBytes], width, height));
        if (value > bestPsnr) {
            nextBest = bestPsnr;
            bestPsnr = value;
            best = n;
        } else if (value > nextBest) {
            nextBest = value;
        }
    }
    double luma = best < 0 ? 0 : lumaPsnr(shot, &reference[size_t(best) * frameBytes]);
    SCOPED_TRACE(testing::Message() << "best frame " << best << " of " << frames << " at " << bestPsnr
                                    << " dB, the next best at " << nextBest << " dB, luma " << luma << " dB");
    // Luma 36-37 dB and RGB 28-29 dB measured: the corpus stream's bars are
    // saturated, where the converter's integer matrix and clamping differ
    // from this reconstruction by design (as the converters' oracle test says).
    EXPECT_GT(luma, 34.0);
    EXPECT_GT(bestPsnr, 26.0);
    EXPECT_GT(bestPsnr, nextBest + 3.0);
    // Paused once the display showed 0:01, at the second it showed then
    // (25 frames a second, a second either way for the display's updates:
    // on a loaded machine the picture runs up to a second behind the clock
    // that the display reads, frame 14 at 0:01 seen).
    EXPECT_GE(pausedAt, 1);
    EXPECT_GE(best, (pausedAt - 1) * 25) << "paused at " << pausedAt << " s";
    EXPECT_LE(best, (pausedAt + 2) * 25) << "paused at " << pausedAt << " s";
}

}  // namespace
