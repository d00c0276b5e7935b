// The start position of the command line (/start MILLISECONDS) in the real
// player, judged by the first picture it shows: the counter stream's own
// frame number read from the screen. A switch the player cannot read is
// named in the trace and the file plays from its start.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "frame_counter.h"
#include "player_run.h"

using namespace playertest;

namespace {

constexpr int kFramesPerSecond = 25;
// A seek lands on a GOP (15 frames), and up to half a second plus a GOP
// before the target may show first.
constexpr int kGop = 15, kEarly = kFramesPerSecond / 2 + kGop;
constexpr double kShape = 4.0 / 3.0;
const char* const kFile = "player\\counter_silent.vob";

struct StartCase {
    const char* name;
    // The command line, PATH standing for the quoted file.
    const char* line;
    int seconds;                // where play must begin
    const char* notUnderstood;  // what the trace names as not understood, or null
};

const StartCase startCases[] = {
    {"WholeSecondsBeforeThePath", "/start 20000 PATH", 20, nullptr},
    {"AfterThePath", "PATH /start 12000", 12, nullptr},
    {"ThePartOfASecondIsDropped", "/start 7999 PATH", 7, nullptr},
    {"ZeroIsTheStart", "/start 0 PATH", 0, nullptr},
    {"WithoutValuePlaysFromTheStart", "PATH /start", 0, "/start"},
    {"NotANumberPlaysFromTheStart", "PATH /start soon", 0, "/start soon"},
    {"NegativePlaysFromTheStart", "PATH /start -5000", 0, "/start -5000"},
};

class StartPosition : public PlayerRun, public testing::WithParamInterface<StartCase> {};

TEST_P(StartPosition, TheFirstPictureIsTheOneAtTheStartTime) {
    const StartCase& c = GetParam();
    std::string line = c.line;
    line.replace(line.find("PATH"), 4, "\"" + media(kFile) + "\"");
    ASSERT_NO_FATAL_FAILURE(startPlayer(line, ""));
    // Watched from the moment the area exists, before anything is drawn.
    const int first = firstPicture(area_, kShape, 60000);
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing counter_silent.vob", 60000));
    const int target = c.seconds * kFramesPerSecond;
    ASSERT_GE(first, 0) << "no counter picture within 60 s";
    EXPECT_GE(first, target - kEarly) << "target " << target;
    EXPECT_LE(first, target + kGop) << "target " << target;
    EXPECT_GT(waitForLaterPicture(area_, kShape, first, 20000, nullptr), first) << "the pictures stop";
    const std::string rejected = lineStarting("QuintaroUi playback: not understood: ");
    if (c.notUnderstood)
        EXPECT_EQ(rejected, std::string("QuintaroUi playback: not understood: ") + c.notUnderstood);
    else
        EXPECT_EQ(rejected, "");
    EXPECT_EQ(windowText(window_), "Quintaro - counter_silent.vob");
}

// A start past the end is the end: the player says that play ended and
// shows no picture from before its last second.
TEST_F(PlayerRun, AStartPastTheEndEndsThePlay) {
    ASSERT_NO_FATAL_FAILURE(startPlayer("/start 600000 \"" + media(kFile) + "\"", ""));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: complete at ", 60000)) << "the play did not end";
    // The pane's line is traced after the completion it follows.
    EXPECT_TRUE(waitForLine("QuintaroUi playback: Playback ended.", 60000)) << "the end was not said";
    const int shown = frameOnScreen(area_, kShape);
    EXPECT_TRUE(shown == -1 || shown >= 39 * kFramesPerSecond - kEarly) << "picture " << shown << " shows";
}

INSTANTIATE_TEST_SUITE_P(CommandLines, StartPosition, testing::ValuesIn(startCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
