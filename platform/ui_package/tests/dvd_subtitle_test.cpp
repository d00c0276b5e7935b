// Subtitles and menu highlights as the viewer sees them in the real
// Quintaro.exe under Wine, on the subtitle disc (tools/make-subtitle-dvd):
// every picture on the screen tells its own frame number (the white boxes
// along its top edge), so each screen capture is judged against the
// subtitles scheduled for the frame it shows: each on from its start to
// its stop within two frames (80 ms), off between, the forced one shown
// with subtitles switched off, and no button of the following menu drawn
// over the title.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../player_menu.h"
#include "player_process.h"
#include "screen_shot.h"

using namespace playertest;

namespace {

constexpr int PICTURE_WIDTH = 720, PICTURE_HEIGHT = 576;
constexpr int kToleranceFrames = 2;  // 80 ms at 25 frames a second
constexpr int kBits = 9;

struct Area {
    int left, top, right, bottom;
};
struct Subtitle {
    Area area;
    int start, end;  // frames: shown on start .. end - 1
    bool forced;
};
struct Disc {
    std::vector<Subtitle> subtitles;
    Area bits[kBits];
    int titleFrames = 0;
};

bool readDisc(Disc& disc) {
    const std::string path = fromEnvironment("QUINTARO_MEDIA") + "/subtitles/subtitles.reference";
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    char line[256];
    int bits = 0;
    while (std::fgets(line, sizeof line, file)) {
        Subtitle s{};
        int index = 0, bit = 0;
        char forced[8] = {};
        Area a{};
        if (std::sscanf(line, "subtitle %d %d %d %d %d %d %d %7s", &index, &s.area.left, &s.area.top, &s.area.right,
                        &s.area.bottom, &s.start, &s.end, forced) == 8) {
            s.forced = std::strcmp(forced, "yes") == 0;
            disc.subtitles.push_back(s);
        } else if (std::sscanf(line, "frame-bit %d %d %d %d %d", &bit, &a.left, &a.top, &a.right, &a.bottom) == 5 &&
                   bit >= 0 && bit < kBits) {
            disc.bits[bit] = a;
            ++bits;
        } else {
            std::sscanf(line, "title-frames %d", &disc.titleFrames);
        }
    }
    std::fclose(file);
    return disc.subtitles.size() == 4 && bits == kBits && disc.titleFrames > 0;
}

// The corpus menus' buttons and pictures (both discs draw them alike).
constexpr Area BUTTON_1{100, 100, 300, 180}, BUTTON_2{100, 300, 300, 380}, GAP{400, 200, 600, 280};

struct Rgb {
    double r, g, b;
};

Rgb mean(const ScreenImage& shot, const Area& a) {
    const int inset = 3;
    const int x0 = a.left * shot.width / PICTURE_WIDTH + inset, x1 = a.right * shot.width / PICTURE_WIDTH - inset;
    const int y0 = a.top * shot.height / PICTURE_HEIGHT + inset, y1 = a.bottom * shot.height / PICTURE_HEIGHT - inset;
    Rgb sum{0, 0, 0};
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = shot.at(x, y);
            sum = {sum.r + p[2], sum.g + p[1], sum.b + p[0]};
        }
    const double n = double(std::max(1, (x1 - x0) * (y1 - y0)));
    return {sum.r / n, sum.g / n, sum.b / n};
}

bool similar(const Rgb& got, const Rgb& want, double tolerance) {
    return std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
           std::fabs(got.b - want.b) <= tolerance;
}

constexpr Rgb TITLE_BROWN{0x60, 0x50, 0x30}, MENU_BLUE{0x20, 0x40, 0x60}, YELLOW{255, 255, 0};

// One capture of the screen, read.
struct Sample {
    DWORD at;  // GetTickCount of the capture
    bool title = false, menu = false;
    int frame = -1;
    bool shown[4] = {};
    bool buttonsDrawn = false;  // anything but the title's picture where the menu's buttons go
    bool highlight = false;     // the menu's first button in its highlight colour
};

Sample read(const ScreenImage& shot, const Disc& disc) {
    Sample s{GetTickCount()};
    if (shot.width <= 0) return s;
    const Rgb gap = mean(shot, GAP);
    s.title = similar(gap, TITLE_BROWN, 24);
    s.menu = similar(gap, MENU_BLUE, 24);
    if (s.title) {
        s.frame = 0;
        for (int b = 0; b < kBits; ++b)
            if (mean(shot, disc.bits[b]).g > 128) s.frame |= 1 << b;
        for (size_t i = 0; i < disc.subtitles.size(); ++i)
            s.shown[i] = !similar(mean(shot, disc.subtitles[i].area), TITLE_BROWN, 40);
        s.buttonsDrawn =
            !similar(mean(shot, BUTTON_1), TITLE_BROWN, 24) || !similar(mean(shot, BUTTON_2), TITLE_BROWN, 24);
    }
    if (s.menu) s.highlight = similar(mean(shot, BUTTON_1), YELLOW, 40);
    return s;
}

// Captures the picture until the menu after the title is up (or the bound
// runs out), keeping the captures of the title.
std::vector<Sample> watchTitle(HWND video, const Disc& disc, DWORD boundMs, bool* menuSeen) {
    std::vector<Sample> title;
    *menuSeen = false;
    const DWORD begin = GetTickCount();
    bool inTitle = false;
    while (GetTickCount() - begin < boundMs) {
        const Sample s = read(captureClient(video), disc);
        if (s.title) {
            inTitle = true;
            title.push_back(s);
        } else if (s.menu && inTitle && s.highlight) {
            *menuSeen = true;
            break;
        }
    }
    return title;
}

// The first frame seen in the new state and the last one seen in the old
// one around each of a subtitle's two changes.
struct Edge {
    int lastBefore = -1, firstAfter = -1;
};

std::string describe(const Edge& e, int scheduled) {
    char t[96];
    std::snprintf(t, sizeof t, "scheduled frame %d, last seen before %d, first seen after %d", scheduled, e.lastBefore,
                  e.firstAfter);
    return t;
}

// The captures as a table beside the screenshots: the time of each, the
// frame it showed and which subtitles were on.
void saveCaptures(const std::vector<Sample>& samples, const char* name) {
    const std::string folder = testDir() + "\\screenshots";
    CreateDirectoryA(folder.c_str(), nullptr);
    FILE* file = std::fopen((folder + "\\" + name).c_str(), "w");
    if (!file) return;
    std::fprintf(file, "ms frame sub0 sub1 sub2 sub3 buttons\n");
    for (const Sample& s : samples)
        std::fprintf(file, "%lu %d %d %d %d %d %d\n", static_cast<unsigned long>(s.at - samples.front().at), s.frame,
                     s.shown[0], s.shown[1], s.shown[2], s.shown[3], s.buttonsDrawn);
    std::fclose(file);
}

// Judges the title's captures: each subtitle on exactly on its frames
// (a capture within the tolerance of a change may show either state),
// forced ones only when subtitles are off; no button over the title.
void judge(const std::vector<Sample>& samples, const Disc& disc, bool subtitlesOn) {
    ASSERT_GT(samples.size(), 50u) << "captures of the title";
    int lastFrame = -1, backwards = 0;
    for (const Sample& s : samples) {
        backwards += s.frame < lastFrame;
        lastFrame = s.frame;
    }
    EXPECT_EQ(backwards, 0) << "the frame numbers read from the screen run forwards";
    EXPECT_GE(lastFrame, disc.titleFrames - 25) << "the title was watched to its last second";
    int lastTwoSeconds = 0;
    for (const Sample& s : samples) {
        EXPECT_FALSE(s.buttonsDrawn) << "a menu button drawn over frame " << s.frame << " of the title";
        lastTwoSeconds += s.frame >= disc.titleFrames - 50;
    }
    EXPECT_GT(lastTwoSeconds, 5) << "captures of the title's last two seconds";
    for (size_t i = 0; i < disc.subtitles.size(); ++i) {
        const Subtitle& sub = disc.subtitles[i];
        const bool visible = subtitlesOn || sub.forced;
        Edge on, off;
        int shownCaptures = 0;
        for (const Sample& s : samples) {
            const bool due = visible && s.frame >= sub.start && s.frame < sub.end;
            const bool nearChange =
                std::abs(s.frame - sub.start) < kToleranceFrames || std::abs(s.frame - sub.end) < kToleranceFrames;
            if (s.shown[i] != due && !(visible && nearChange))
                ADD_FAILURE() << "subtitle " << i << (s.shown[i] ? " shown" : " not shown") << " on frame " << s.frame
                              << " (due " << sub.start << " to " << sub.end << ", subtitles "
                              << (subtitlesOn ? "on" : "off") << ")";
            shownCaptures += s.shown[i];
            if (s.frame < (sub.start + sub.end) / 2) {
                if (!s.shown[i]) on.lastBefore = s.frame;
                if (s.shown[i] && on.firstAfter < 0) on.firstAfter = s.frame;
            } else {
                if (s.shown[i]) off.lastBefore = s.frame;
                if (!s.shown[i] && off.firstAfter < 0) off.firstAfter = s.frame;
            }
        }
        if (visible) {
            EXPECT_GT(shownCaptures, 0) << "subtitle " << i << " was seen";
            std::printf("subtitle %zu on: %s\nsubtitle %zu off: %s\n", i, describe(on, sub.start).c_str(), i,
                        describe(off, sub.end).c_str());
        } else {
            EXPECT_EQ(shownCaptures, 0) << "subtitle " << i << " with subtitles off";
        }
    }
}

class PlayerSubtitles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(readDisc(disc)) << "no subtitles/subtitles.reference in QUINTARO_MEDIA";
        tracedFrom = traced().size();
        process = start(player(), "\"" + media("subtitles\\VIDEO_TS") + "\"");
        ASSERT_TRUE(waitForLine("QuintaroUi playback: playing VIDEO_TS", 60000));
        window = playerWindow();
        ASSERT_NE(window, nullptr);
        HWND area = FindWindowExA(window, nullptr, "QuintaroVideoArea", nullptr);
        video = area ? GetWindow(area, GW_CHILD) : nullptr;
        ASSERT_NE(video, nullptr);
    }
    void TearDown() override {
        if (!process) return;
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(process->exitCode(15000), 0);
    }
    // The status line that says so, traced since the mark.
    bool waitForStatus(const char* part, DWORD timeoutMs) {
        return waitFor(
            [&] {
                for (const std::string& line : sinceMark())
                    if (line.rfind("QuintaroUi dvd: domain ", 0) == 0 && line.find(part) != std::string::npos)
                        return true;
                return false;
            },
            timeoutMs);
    }
    Disc disc;
    std::unique_ptr<Process> process;
    HWND window = nullptr, video = nullptr;
};

TEST_F(PlayerSubtitles, WithSubtitlesOffOnlyTheForcedOneShowsOnItsFramesAndNoButtonOverTheTitle) {
    bool menuSeen = false;
    const std::vector<Sample> samples = watchTitle(video, disc, 60000, &menuSeen);
    EXPECT_TRUE(menuSeen) << "the menu with its first button highlighted after the title";
    std::printf("%zu captures of the title\n", samples.size());
    saveCaptures(samples, "subtitles-off.txt");
    judge(samples, disc, false);
}

TEST_F(PlayerSubtitles, WithSubtitlesOnEachShowsFromItsStartToItsStopAndNoButtonOverTheTitle) {
    ASSERT_TRUE(waitForStatus("domain 4, title 1", 30000)) << "title 1 playing";
    tracedFrom = traced().size();
    PostMessageA(window, WM_KEYDOWN, 'S', 0);
    PostMessageA(window, WM_KEYUP, 'S', 0xC0000001);
    ASSERT_TRUE(waitForStatus("subtitle 0 of 1 on", 10000)) << "subtitles switched on";
    // The title again from its start, subtitles on, once the first play is
    // well past its first frames.
    ASSERT_TRUE(waitFor([&] { return read(captureClient(video), disc).frame >= 50; }, 20000));
    tracedFrom = traced().size();
    PostMessageA(window, WM_COMMAND, CMD_MAIN_TITLE, 0);
    ASSERT_TRUE(waitForLine("QuintaroUi dvd: main title 1", 15000));
    // Until the title shows its first frames again.
    ASSERT_TRUE(waitFor(
        [&] {
            const int frame = read(captureClient(video), disc).frame;
            return frame >= 0 && frame < 20;
        },
        20000))
        << "the title from its start";
    bool menuSeen = false;
    const std::vector<Sample> samples = watchTitle(video, disc, 60000, &menuSeen);
    EXPECT_TRUE(menuSeen) << "the menu with its first button highlighted after the title";
    std::printf("%zu captures of the title\n", samples.size());
    saveCaptures(samples, "subtitles-on.txt");
    judge(samples, disc, true);
}

}  // namespace
