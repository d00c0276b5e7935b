/*
 * Table-driven checks of the command-line parser: parsePlayerCommand splits a line into a path,
 * switches and rejected text, parseDvdPosition reads a "title#h:m:s" place, and
 * startTimeWithinTitle compares such a place with a title's length. Each table row is run under
 * SCOPED_TRACE so a failure names its case.
 */
#include "player_command.h"

#include <gtest/gtest.h>

namespace {

struct CommandCase {
    const char* name;
    const char* line;
    const char* path;
    bool play, closeAtEnd;
    // -1 stands for no usable /start; a /start that was refused also leaves -1, as the "start
    // without value" row shows.
    int64_t start;
    // The first text the parser did not take, or empty when all of the line was understood.
    const char* rejected;
};

// The rows show that switches are case-insensitive and may come before or after the path, and that
// spaces of an unquoted path are kept as written. An unknown or malformed switch is rejected while
// the rest still parses, and a second quoted path is refused.
const CommandCase commandCases[] = {
    {"empty", "", "", false, false, -1, ""},
    {"plain path", "C:\\clips\\a.mpg", "C:\\clips\\a.mpg", false, false, -1, ""},
    {"quoted path with spaces", "\"C:\\My Clips\\a b.mpg\"", "C:\\My Clips\\a b.mpg", false, false, -1, ""},
    {"unquoted path with spaces kept as written", "C:\\My  Clips\\a b.mpg", "C:\\My  Clips\\a b.mpg", false, false, -1,
     ""},
    {"switches before", "/play /close C:\\a.vob", "C:\\a.vob", true, true, -1, ""},
    {"switches after, any case", "C:\\a.vob /PLAY /Start 1500", "C:\\a.vob", true, false, 1500, ""},
    {"switches around an unquoted path", "/start 0 C:\\My Clips\\a.dat /close", "C:\\My Clips\\a.dat", false, true, 0,
     ""},
    {"tray watcher's form", "E:\\VIDEO_TS\\VIDEO_TS.IFO", "E:\\VIDEO_TS\\VIDEO_TS.IFO", false, false, -1, ""},
    {"start without value", "a.mpg /start", "a.mpg", false, false, -1, "/start"},
    {"start not a number: value stays part of the path", "/start soon a.mpg", "soon a.mpg", false, false, -1, "/start"},
    {"start too long", "/start 12345678901 a.mpg", "12345678901 a.mpg", false, false, -1, "/start"},
    {"unknown switch", "/fullscreen a.mpg", "a.mpg", false, false, -1, "/fullscreen"},
    {"quoted slash name is a path", "\"/close\"", "/close", false, false, -1, ""},
    {"a second quoted path is refused", "\"a.mpg\" \"b.mpg\"", "a.mpg", false, false, -1, "b.mpg"},
    {"quotes inside a token", "C:\\\"My Clips\"\\a.mpg", "C:\\My Clips\\a.mpg", false, false, -1, ""},
};

TEST(PlayerCommand, Cases) {
    for (const CommandCase& c : commandCases) {
        SCOPED_TRACE(c.name);
        PlayerCommand command = parsePlayerCommand(c.line);
        EXPECT_EQ(command.path, c.path);
        EXPECT_EQ(command.play, c.play);
        EXPECT_EQ(command.closeAtEnd, c.closeAtEnd);
        EXPECT_EQ(command.startMilliseconds, c.start);
        EXPECT_EQ(command.rejected, c.rejected);
        // Only /dvdpos sets a DVD position, and no line in this table has one.
        EXPECT_FALSE(command.dvdPosition.given);
    }
}

struct DvdPosCase {
    const char* text;
    bool valid;
    unsigned title, hours, minutes, seconds;
};

// Valid places have a title from 1 to 99, hours up to 99, and minutes and seconds below 60, with
// one-digit fields allowed. Anything else is refused: a missing part, a fourth field, letters, a
// sign, or ':' in place of '#'.
const DvdPosCase dvdPosCases[] = {
    {"1#00:00:00", true, 1, 0, 0, 0},  {"2#01:02:03", true, 2, 1, 2, 3},  {"99#99:59:59", true, 99, 99, 59, 59},
    {"3#0:5:7", true, 3, 0, 5, 7},     {"0#00:00:10", false, 0, 0, 0, 0}, {"100#00:00:10", false, 0, 0, 0, 0},
    {"1#00:60:00", false, 0, 0, 0, 0}, {"1#00:00:60", false, 0, 0, 0, 0}, {"1#00:00", false, 0, 0, 0, 0},
    {"#00:00:00", false, 0, 0, 0, 0},  {"1#aa:00:00", false, 0, 0, 0, 0}, {"1#00:00:00:00", false, 0, 0, 0, 0},
    {"1:00:00:00", false, 0, 0, 0, 0}, {"1#-1:00:00", false, 0, 0, 0, 0}, {"", false, 0, 0, 0, 0},
};

TEST(PlayerCommand, DvdPositions) {
    for (const DvdPosCase& c : dvdPosCases) {
        SCOPED_TRACE(c.text);
        DvdStartPosition position;
        ASSERT_EQ(parseDvdPosition(c.text, position), c.valid);
        // The given flag has to match the return value, so a refused place never counts as given.
        EXPECT_EQ(position.given, c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(position.title, c.title);
        EXPECT_EQ(position.hours, c.hours);
        EXPECT_EQ(position.minutes, c.minutes);
        EXPECT_EQ(position.seconds, c.seconds);
    }
}

// The title's length comes in whole seconds: its last second is a place,
// its end is none.
TEST(PlayerCommand, AStartTimeMustLieInsideItsTitle) {
    // titleSeconds is the title's length in whole seconds; within tells whether the place lies
    // before that end.
    struct Case {
        const char* what;
        const char* place;
        int titleSeconds;
        bool within;
    } cases[] = {
        {"the start", "1#00:00:00", 6, true},
        {"inside", "1#00:00:03", 6, true},
        {"the last second", "1#00:00:05", 6, true},
        {"the end", "1#00:00:06", 6, false},
        {"past the end", "1#00:00:09", 6, false},
        {"minutes count sixty seconds", "1#00:01:00", 60, false},
        {"minutes inside", "1#00:01:00", 61, true},
        {"hours count 3,600 seconds", "1#01:00:00", 3600, false},
        {"hours inside", "1#01:00:00", 3601, true},
        {"the most hours written", "1#99:59:59", 360000, true},
        {"a title of no length", "1#00:00:00", 0, false},
    };
    // For "the most hours written", 99#99:59:59 is 359999 s, just under 360000, so it lies inside.
    // The zero-length title has no place at all, not even its start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DvdStartPosition at;
        ASSERT_TRUE(parseDvdPosition(c.place, at));
        EXPECT_EQ(startTimeWithinTitle(at, c.titleSeconds), c.within);
    }
}

// A bad /dvdpos takes its value with it into rejected, but only when the value is not a path:
// "/dvdpos E:\\VIDEO_TS" rejects just "/dvdpos" and keeps the path.
TEST(PlayerCommand, DvdPosSwitchKeepsThePositionOrRejects) {
    PlayerCommand good = parsePlayerCommand("/dvdpos 2#00:01:30 /play E:\\VIDEO_TS");
    EXPECT_EQ(good.path, "E:\\VIDEO_TS");
    EXPECT_TRUE(good.play);
    ASSERT_TRUE(good.dvdPosition.given);
    EXPECT_EQ(good.dvdPosition.title, 2u);
    EXPECT_EQ(good.dvdPosition.minutes, 1u);
    EXPECT_EQ(good.dvdPosition.seconds, 30u);
    // A malformed place is rejected whole and never becomes part of the path.
    struct Case {
        const char* line;
        const char* path;
        const char* rejected;
    } cases[] = {
        {"E:\\VIDEO_TS /dvdpos 2-00:01:30", "E:\\VIDEO_TS", "/dvdpos 2-00:01:30"},
        {"/dvdpos 1#00:99:00 E:\\VIDEO_TS", "E:\\VIDEO_TS", "/dvdpos 1#00:99:00"},
        {"/dvdpos 100#00:00:01 E:\\My Disc\\VIDEO_TS", "E:\\My Disc\\VIDEO_TS", "/dvdpos 100#00:00:01"},
        {"/dvdpos E:\\VIDEO_TS", "E:\\VIDEO_TS", "/dvdpos"},
        {"/dvdpos \"E:\\VIDEO_TS\"", "E:\\VIDEO_TS", "/dvdpos"},
        {"E:\\VIDEO_TS /dvdpos", "E:\\VIDEO_TS", "/dvdpos"},
    };
    for (const Case& c : cases) {
        PlayerCommand bad = parsePlayerCommand(c.line);
        EXPECT_FALSE(bad.dvdPosition.given) << c.line;
        EXPECT_TRUE(bad.dvdPositionRejected) << c.line;
        EXPECT_EQ(bad.rejected, c.rejected) << c.line;
        EXPECT_EQ(bad.path, c.path) << c.line;
    }
    // dvdPositionRejected is set only by a refused place, never by a good one.
    EXPECT_FALSE(good.dvdPositionRejected);
}

}  // namespace
