// Seeks in the real player as a person makes them, judged by the picture's
// own time code: the counter streams show their frame number in a band at
// the top (tools/make-player-media), read from the screen under the video
// area. After Right the first new picture must be the one at the target
// (within a GOP of 15 frames) and the pictures must go on from there, also
// after a seek made while paused and then Space.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "frame_counter.h"
#include "player_process.h"

using namespace playertest;

namespace {

constexpr int kFramesPerSecond = 25;
constexpr int kGop = 15;
constexpr double kShape = 4.0 / 3.0;
constexpr WPARAM kRight = VK_RIGHT, kSpace = VK_SPACE;

struct SeekCase {
    const char* name;
    const char* file;
};

const SeekCase seekCases[] = {
    {"ProgramStreamWithSound", "player\\counter.vob"},
    {"ProgramStreamWithoutSound", "player\\counter_silent.vob"},
    {"ElementaryStream", "player\\counter.m2v"},
};

class Seeking : public testing::TestWithParam<SeekCase> {
protected:
    void SetUp() override {
        tracedFrom = traced().size();
        process_ = start(player(), media(GetParam().file));
        ASSERT_TRUE(waitForLine("QuintaroUi playback: playing ", 60000)) << "not opened: " << GetParam().file;
        window_ = playerWindow();
        ASSERT_NE(window_, nullptr);
        area_ = FindWindowExA(window_, nullptr, "QuintaroVideoArea", nullptr);
        ASSERT_NE(area_, nullptr);
        // Two seconds in: the counter on screen and running.
        ASSERT_GE(waitForLaterPicture(area_, kShape, 2 * kFramesPerSecond, 60000, nullptr), 0)
            << "no counter picture beyond frame 50 on screen";
    }
    void TearDown() override {
        if (HasFailure())
            for (const std::string& line : sinceMark()) std::printf("traced: %s\n", line.c_str());
        if (window_) PostMessageA(window_, WM_CLOSE, 0, 0);
        if (process_) {
            EXPECT_EQ(process_->exitCode(20000), 0);
        }
    }

    // The target of the newest seek the player traced, in seconds, or -1.
    int seekTarget() {
        int seconds = -1;
        std::string line = lastLineStarting("QuintaroUi playback: seek to ");
        if (line.empty() || std::sscanf(line.c_str(), "QuintaroUi playback: seek to %d s", &seconds) != 1) return -1;
        return seconds;
    }

    std::unique_ptr<Process> process_;
    HWND window_ = nullptr;
    HWND area_ = nullptr;
};

TEST_P(Seeking, RightWhilePlayingShowsThePictureAtTheTargetAndGoesOn) {
    for (int seek = 0; seek < 2; ++seek) {
        SCOPED_TRACE(testing::Message() << "seek " << seek + 1);
        const size_t mark = traced().size();
        const SeekSeen seen = pressAndWatch(window_, area_, kShape, kRight, 30000);
        ASSERT_TRUE(waitFor([&] { return traced().size() > mark && seekTarget() >= 0; }, 10000));
        const int target = seekTarget() * kFramesPerSecond;
        ASSERT_GE(seen.frame, 0) << "no new picture within 30 s of the key; the last one read was " << seen.lastBefore
                                 << ", the target " << target;
        SCOPED_TRACE(testing::Message() << "first picture " << seen.frame << " " << seen.afterMs
                                        << " ms after the key, target " << target << ", last before "
                                        << seen.lastBefore);
        EXPECT_GE(seen.frame, target - kGop);
        EXPECT_LE(seen.frame, target + kGop);
        EXPECT_GT(waitForLaterPicture(area_, kShape, seen.frame, 20000, nullptr), seen.frame)
            << "the pictures stop after the seek";
    }
}

TEST_P(Seeking, RightWhilePausedShowsTheTargetAndSpacePlaysOnFromIt) {
    PostMessageA(window_, WM_KEYDOWN, kSpace, 0);
    const int paused = waitForStillPicture(area_, kShape, 30000);
    ASSERT_GE(paused, 0) << "the picture did not stop after Space";
    const SeekSeen seen = pressAndWatch(window_, area_, kShape, kRight, 30000);
    const int target = seekTarget() * kFramesPerSecond;
    ASSERT_GE(seen.frame, 0) << "no new picture within 30 s of the key while paused at " << paused;
    SCOPED_TRACE(testing::Message() << "paused at " << paused << ", shown " << seen.frame << " " << seen.afterMs
                                    << " ms after the key, target " << target);
    EXPECT_GE(seen.frame, target - kGop);
    EXPECT_LE(seen.frame, target + kGop);
    // Space plays on from the picture shown, not from somewhere past it.
    PostMessageA(window_, WM_KEYDOWN, kSpace, 0);
    const int next = waitForLaterPicture(area_, kShape, seen.frame, 20000, nullptr);
    EXPECT_GT(next, seen.frame) << "the pictures stay after Space";
    EXPECT_LE(next, seen.frame + kGop) << "play went on past the picture it was paused on";
}

INSTANTIATE_TEST_SUITE_P(CounterStreams, Seeking, testing::ValuesIn(seekCases),
                         [](const testing::TestParamInfo<SeekCase>& info) { return std::string(info.param.name); });

}  // namespace
