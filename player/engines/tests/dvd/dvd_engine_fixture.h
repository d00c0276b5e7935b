// The DVD engine under test: created through the framework, on the
// navigator, mixer, caption and decoder libraries registered from the build
// tree, with a recording video window host of the test's own.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../../framework/dvd_playback_engine.h"

// A message box the engine showed, as the CBT hook read it.
struct ShownBox {
    std::string caption;
    std::string text;
    int nesting;  // other boxes open at the time
};

// What the test host saw; one per process, reset by each test.
struct HostLog {
    std::vector<int> commands;
    int attached = 0;
    HWND notifyWindow = nullptr;
    HostMessageCallback callback = nullptr;
    void* context = nullptr;
    IFilterGraph* graph = nullptr;  // the engine's, from the attached video window
};
HostLog& hostLog();
// Registers the test host's component record (once per process).
void registerTestHost();

std::string mediaPath(const std::string& name);
std::string corpusDisc();  // the corpus's basic disc, its VIDEO_TS folder

class DvdEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Opens the corpus disc (navigator switches as QUINTARO_DVDNAV_HIDE).
    bool openDisc(const char* hide = "");
    // Opens another VIDEO_TS folder of the corpus (a path below it).
    bool openDiscAt(const std::string& folder);
    // Pumps messages (so 1038 reaches the engine) until the condition holds.
    bool waitFor(const std::function<bool()>& condition, DWORD timeoutMs = 60000);
    void pump(DWORD ms);
    // Plays from the first-play menu until the manager menu is up.
    bool playToMenu();
    // Queues an event in the engine's graph, as a filter would.
    void notify(long code, LONG_PTR p1, LONG_PTR p2 = 0);
    // The message 1038 through the host, as its window relays it.
    void sendGraphNotify();
    IGraphBuilder* graphOfEngine();  // not counted
    OAFilterState graphState();
    // A filter of the engine's graph by name (counted; null when absent).
    IBaseFilter* findFilter(const wchar_t* name);
    IDvdInfo2* info2();  // not counted; null on the first-version road
    // Drops the test's own references to the engine's graph.
    void forgetGraph();
    // Pause, play, Down, Enter in the manager menu (reached by first play or
    // called from title 1).
    void pauseAndPlayInTheMenu(bool fromShowMenu);

    // Boxes are closed by a CBT hook of the test thread; onBox runs while
    // each is up.
    std::vector<ShownBox> boxes;
    std::function<void(const ShownBox&)> onBox;

    DvdPlaybackEngine* engine = nullptr;

private:
    static LRESULT CALLBACK cbtHook(int code, WPARAM wParam, LPARAM lParam);
    HHOOK hook_ = nullptr;
    int openBoxes_ = 0;
    IGraphBuilder* graph_ = nullptr;
    IDvdInfo2* info2_ = nullptr;
};

extern DvdEngineTest* currentDvdTest;
