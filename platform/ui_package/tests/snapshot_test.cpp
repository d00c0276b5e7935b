// Snapshots while the file plays, for every kind of video file: MPEG-1 and
// video-CD files and AVI go through Wine's decoders, whose renderer gives
// its image only while paused (the engine pauses for the moment it needs);
// the saved picture is the file's, and the message pane shows the result
// over the video.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../player_menu.h"
#include "player_process.h"
#include "screen_shot.h"

using namespace playertest;

namespace {

struct SnapshotCase {
    const char* name;
    const char* file;
    int width, height;
    const char* reference;  // ffmpeg's decode of a picture of flat blocks, or null
};

const SnapshotCase snapshotCases[] = {
    {"Mpeg1SystemStream", "player\\blocks.mpg", 320, 240, "player\\blocks.mpg.rgb"},
    {"Mpeg1WithMovingPicture", "player\\mpeg1.mpg", 352, 288, nullptr},
    {"VideoCdFile", "player\\AVSEQ01.DAT", 352, 288, nullptr},
    {"Avi", "player\\clip.avi", 320, 240, nullptr},
};

// The player's message pane (its control id).
constexpr int kMessagePane = 100;

class SnapshotWhilePlaying : public testing::TestWithParam<SnapshotCase> {};

TEST_P(SnapshotWhilePlaying, SavesTheFilesPictureAndSaysSoOverTheVideo) {
    const SnapshotCase& c = GetParam();
    tracedFrom = traced().size();
    auto process = start(player(), media(c.file));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing ", 60000)) << "not opened: " << c.file;
    HWND window = playerWindow();
    ASSERT_NE(window, nullptr);
    HWND area = FindWindowExA(window, nullptr, "QuintaroVideoArea", nullptr);
    HWND messages = GetDlgItem(window, kMessagePane);
    ASSERT_TRUE(area && messages);
    // Playing with a picture on screen: something brighter than black in the area.
    ASSERT_TRUE(waitFor(
        [&] {
            const ScreenImage shot = captureClient(area);
            for (size_t i = 0; i < shot.bgr.size(); ++i)
                if (shot.bgr[i] > 80) return true;
            return false;
        },
        30000))
        << "no picture on screen";
    // A line said at the start (the pane shows each for a few seconds) may
    // still be up when a loaded machine brings the first picture late.
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(messages) == FALSE; }, 20000))
        << "the pane covers the playing video";
    PostMessageA(window, WM_COMMAND, CMD_SNAPSHOT, 0);
    ASSERT_TRUE(waitFor(
        [] {
            return !lineStarting("QuintaroUi playback: Snapshot saved: ").empty() ||
                   !lineStarting("QuintaroUi playback: The snapshot").empty();
        },
        20000))
        << "no snapshot result within 20 s";
    const std::string saved = lineStarting("QuintaroUi playback: Snapshot saved: ");
    ASSERT_NE(saved, "") << lineStarting("QuintaroUi playback: The snapshot");
    // The user sees it: the pane is over the video, with the line.
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(messages) != FALSE; }, 3000)) << "the pane stays behind the video";
    // On screen: most of the pane is its own background, not the picture (a
    // read-only edit control has the face colour of buttons).
    saveScreenShot(window, (std::string("snapshot pane ") + c.name + ".bmp").c_str());
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    EXPECT_TRUE(waitFor(
        [&] {
            const ScreenImage shot = captureClient(messages);
            size_t plain = 0, pixels = shot.bgr.size() / 3;
            for (size_t i = 0; i < pixels; ++i)
                plain += shot.bgr[i * 3] == GetBValue(background) && shot.bgr[i * 3 + 1] == GetGValue(background) &&
                         shot.bgr[i * 3 + 2] == GetRValue(background);
            return pixels > 0 && plain * 2 > pixels;
        },
        3000))
        << "the video covers the pane on screen";
    char text[4096] = {};
    // Another process's edit control gives its text only to the message.
    DWORD_PTR copied = 0;
    SendMessageTimeoutA(messages, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 10000,
                        &copied);
    EXPECT_NE(std::string(text).find("Snapshot saved:"), std::string::npos) << "the pane shows: " << text;
    // The pictures go on: the engine ran the graph again.
    EXPECT_TRUE(waitFor([&] { return !lineStarting("QuintaroUi playback: complete at ").empty(); }, 60000))
        << "the file did not play on to its end";

    const std::string file = saved.substr(std::string("QuintaroUi playback: Snapshot saved: ").size());
    const std::vector<unsigned char> bitmap = fileBytes(file);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process->exitCode(20000), 0);
    DeleteFileA(file.c_str());
    ASSERT_GT(bitmap.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) << file;
    const auto* header = reinterpret_cast<const BITMAPFILEHEADER*>(bitmap.data());
    const auto* info = reinterpret_cast<const BITMAPINFOHEADER*>(bitmap.data() + sizeof(BITMAPFILEHEADER));
    EXPECT_EQ(header->bfType, 0x4D42);
    ASSERT_EQ(info->biWidth, c.width);
    ASSERT_EQ(std::abs(info->biHeight), c.height);
    ASSERT_TRUE(info->biBitCount == 24 || info->biBitCount == 32) << info->biBitCount;
    const size_t pixel = info->biBitCount / 8, stride = (size_t(c.width) * pixel + 3) & ~size_t(3);
    ASSERT_GE(bitmap.size(), header->bfOffBits + stride * size_t(c.height));
    // Blue, green, red of picture row y (0 the top), column x.
    auto at = [&](int x, int y) {
        const int row = info->biHeight > 0 ? c.height - 1 - y : y;
        return &bitmap[header->bfOffBits + size_t(row) * stride + size_t(x) * pixel];
    };
    if (!c.reference) {
        // A picture, not a blank: its pixels differ.
        int low = 255, high = 0;
        for (int y = 0; y < c.height; y += 7)
            for (int x = 0; x < c.width; x += 7)
                low = std::min<int>(low, at(x, y)[1]), high = std::max<int>(high, at(x, y)[1]);
        EXPECT_GT(high - low, 100);
        return;
    }
    // Six flat blocks, each the colour of ffmpeg's decode.
    const std::vector<unsigned char> reference = fileBytes(media(c.reference));
    ASSERT_EQ(reference.size(), size_t(c.width) * c.height * 3);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column) {
            const int x = c.width * (2 * column + 1) / 6, y = c.height * (2 * row + 1) / 4;
            const unsigned char* want = &reference[(size_t(y) * c.width + x) * 3];
            const unsigned char* got = at(x, y);
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(got[2 - channel], want[channel], 12) << "block " << column << "," << row;
        }
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfVideoFile, SnapshotWhilePlaying, testing::ValuesIn(snapshotCases),
                         [](const testing::TestParamInfo<SnapshotCase>& info) { return std::string(info.param.name); });

}  // namespace
