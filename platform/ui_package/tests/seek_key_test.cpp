// Left and Right in the real player, playing and paused: the position text
// under the picture and the picture itself (the counter stream's own frame
// number on the screen) go to the position the key asks for, clamped to the
// file's start, and play goes on from there unless the player was paused.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "../core/key_actions.h"
#include "../core/time_text.h"
#include "frame_counter.h"
#include "player_run.h"

using namespace playertest;

namespace {

constexpr int kFramesPerSecond = 25;
// A seek lands on a GOP (15 frames); up to half a second plus a GOP before
// the target may show first.
constexpr int kGop = 15, kEarly = kFramesPerSecond / 2 + kGop;
constexpr double kShape = 4.0 / 3.0;

struct SeekKeyCase {
    const char* name;
    const char* file;
    int startSeconds;
    bool paused;
    WPARAM key;
    int step;  // seconds the key moves
};

const SeekKeyCase seekKeyCases[] = {
    {"LeftWhilePlaying", "player\\counter_silent.vob", 20, false, VK_LEFT, -SEEK_STEP_SECONDS},
    {"LeftWhilePlayingWithSound", "player\\counter.vob", 20, false, VK_LEFT, -SEEK_STEP_SECONDS},
    {"LeftWhilePaused", "player\\counter_silent.vob", 20, true, VK_LEFT, -SEEK_STEP_SECONDS},
    {"LeftNearTheStartGoesToTheStart", "player\\counter_silent.vob", 4, false, VK_LEFT, -SEEK_STEP_SECONDS},
    {"LeftInAnElementaryStream", "player\\counter.m2v", 20, false, VK_LEFT, -SEEK_STEP_SECONDS},
    {"RightWhilePaused", "player\\counter_silent.vob", 10, true, VK_RIGHT, SEEK_STEP_SECONDS},
};

// Where a step from a position lands: within the file.
int landing(int position, int step, int duration) { return std::max(0, std::min(duration, position + step)); }

int secondsOf(const std::string& text) {
    int minutes = -1, seconds = -1;
    return std::sscanf(text.c_str(), "%d:%d", &minutes, &seconds) == 2 ? minutes * 60 + seconds : -1;
}

class SeekKeys : public PlayerRun, public testing::WithParamInterface<SeekKeyCase> {
protected:
    // The target of the newest seek the player traced, in seconds, or -1.
    int seekTarget() {
        int seconds = -1;
        const std::string line = lastLineStarting("QuintaroUi playback: seek to ");
        if (line.empty() || std::sscanf(line.c_str(), "QuintaroUi playback: seek to %d s", &seconds) != 1) return -1;
        return seconds;
    }
};

TEST_P(SeekKeys, ThePositionTextAndThePictureGoWhereTheKeyAsks) {
    const SeekKeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        startPlayer("/start " + std::to_string(c.startSeconds * 1000) + " \"" + media(c.file) + "\"",
                    "QuintaroUi playback: playing "));
    // Past the start: the counter on screen and running.
    const int started = c.startSeconds * kFramesPerSecond;
    ASSERT_GT(waitForLaterPicture(area_, kShape, started + kFramesPerSecond / 2, 60000, nullptr), 0)
        << "no counter picture beyond " << started + kFramesPerSecond / 2 << " on screen";
    if (c.paused) {
        press(VK_SPACE);
        ASSERT_GE(waitForStillPicture(area_, kShape, 30000), 0) << "the picture did not stop after Space";
        // The text settles on the paused position.
        ASSERT_TRUE(waitFor(
            [&] {
                const std::string before = positionText();
                Sleep(600);
                return before == positionText();
            },
            20000));
    }
    const std::string before = positionText();
    const int from = secondsOf(before);
    const int duration = secondsOf(before.substr(before.find('/') + 1));
    ASSERT_GE(from, c.startSeconds) << before;
    ASSERT_GT(duration, from) << before;
    const size_t seeks = linesStarting("QuintaroUi playback: seek to ").size();
    const SeekSeen seen = pressAndWatch(window_, area_, kShape, c.key, 30000);
    ASSERT_TRUE(waitFor([&] { return linesStarting("QuintaroUi playback: seek to ").size() > seeks; }, 20000))
        << "no seek traced after the key";
    const int target = seekTarget();
    // Playing, the position may have gone on a second between the text and the key.
    const int expected = landing(from, c.step, duration);
    EXPECT_GE(target, expected) << "position " << before;
    EXPECT_LE(target, c.paused ? expected : landing(from + 1, c.step, duration)) << "position " << before;
    ASSERT_GE(seen.frame, 0) << "no new picture within 30 s of the key; the last one read was " << seen.lastBefore
                             << ", the seek to " << target << " s";
    const int targetFrame = target * kFramesPerSecond;
    SCOPED_TRACE(testing::Message() << "first picture " << seen.frame << " " << seen.afterMs << " ms after the key, "
                                    << "target " << targetFrame << ", last before " << seen.lastBefore);
    EXPECT_GE(seen.frame, targetFrame - kEarly);
    EXPECT_LE(seen.frame, targetFrame + kGop);
    if (c.paused) {
        // It stays there, and so does the text, until Space.
        const int still = waitForStillPicture(area_, kShape, 30000);
        EXPECT_GE(still, targetFrame - kEarly);
        EXPECT_LE(still, targetFrame + kGop);
        EXPECT_TRUE(waitForPositionText(formatPositionText(target, duration), 20000))
            << "the text reads " << positionText() << " after the seek to " << target << " s";
        press(VK_SPACE);
    } else {
        // The text follows: the target or a second past it.
        EXPECT_TRUE(waitFor(
            [&] {
                const int now = secondsOf(positionText());
                return now >= target && now <= target + 2;
            },
            20000))
            << "the text reads " << positionText() << " after the seek to " << target << " s";
    }
    EXPECT_GT(waitForLaterPicture(area_, kShape, seen.frame + kFramesPerSecond, 30000, nullptr), 0)
        << "the pictures do not go on from the target";
}

INSTANTIATE_TEST_SUITE_P(Keys, SeekKeys, testing::ValuesIn(seekKeyCases),
                         [](const testing::TestParamInfo<SeekKeyCase>& info) { return std::string(info.param.name); });

}  // namespace
