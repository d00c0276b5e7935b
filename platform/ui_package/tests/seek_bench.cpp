// tools/bench-seek: twenty seeks forward and back in the real player on the
// counter streams, timed from the key to the first new picture on screen
// (read by its own frame number), with the median and the worst, and how far
// each first picture lay from the target. A benchmark, not a test: it
// asserts only that the pictures came.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame_counter.h"
#include "player_process.h"

using namespace playertest;

namespace {

constexpr int kFramesPerSecond = 25;
constexpr double kShape = 4.0 / 3.0;

void benchFile(const char* file, int seeks) {
    tracedFrom = traced().size();
    auto process = start(player(), media(file));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing ", 60000));
    HWND window = playerWindow();
    HWND area = FindWindowExA(window, nullptr, "QuintaroVideoArea", nullptr);
    ASSERT_NE(area, nullptr);
    ASSERT_GE(waitForLaterPicture(area, kShape, 2 * kFramesPerSecond, 60000, nullptr), 0);
    std::vector<double> times;
    int worstOff = 0;
    for (int seek = 0; seek < seeks; ++seek) {
        // Forward from the first half, back from the second: every seek lies inside the file.
        const int frame = frameOnScreen(area, kShape);
        const WPARAM key = frame < 20 * kFramesPerSecond ? VK_RIGHT : VK_LEFT;
        const size_t mark = traced().size();
        const SeekSeen seen = pressAndWatch(window, area, kShape, key, 30000);
        ASSERT_GE(seen.frame, 0) << "seek " << seek << ": no new picture";
        ASSERT_TRUE(waitFor([&] { return traced().size() > mark; }, 10000));
        int target = -1;
        std::sscanf(lastLineStarting("QuintaroUi playback: seek to ").c_str(), "QuintaroUi playback: seek to %d s",
                    &target);
        const int off = seen.frame - target * kFramesPerSecond;
        worstOff = std::max(worstOff, std::abs(off));
        times.push_back(seen.afterMs);
        std::printf("%s seek %2d: target %3d s, first picture %4d (%+d frames) after %6.0f ms\n", file, seek + 1,
                    target, seen.frame, off, seen.afterMs);
        // A second of play before the next key.
        ASSERT_GE(waitForLaterPicture(area, kShape, seen.frame + kFramesPerSecond, 20000, nullptr), 0);
    }
    std::sort(times.begin(), times.end());
    std::printf(
        "%s: %d seeks, key to first picture median %.0f ms, worst %.0f ms; farthest from the target %d "
        "frames\n",
        file, seeks, times[times.size() / 2], times.back(), worstOff);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process->exitCode(20000), 0);
}

TEST(SeekBench, ProgramStreamWithSound) { benchFile("player\\counter.vob", 20); }
TEST(SeekBench, ProgramStreamWithoutSound) { benchFile("player\\counter_silent.vob", 20); }
TEST(SeekBench, ElementaryStream) { benchFile("player\\counter.m2v", 20); }

}  // namespace
