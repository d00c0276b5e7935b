// The message pane, in view while sound alone plays, names what plays
// instead of asking for a file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "player_process.h"

using namespace playertest;

namespace {

constexpr int kMessagePane = 100;  // the pane's control id

std::string paneText(HWND window) {
    char text[4096] = {};
    DWORD_PTR copied = 0;
    // Another process's edit control gives its text only to the message.
    SendMessageTimeoutA(GetDlgItem(window, kMessagePane), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 10000, &copied);
    return text;
}

TEST(MessagePane, NamesTheSoundThatPlays) {
    tracedFrom = traced().size();
    auto process = start(player(), media("player\\tone.mp3"));
    ASSERT_TRUE(waitForLine("QuintaroUi playback: playing tone.mp3", 60000));
    HWND window = playerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(window, kMessagePane)));
    std::string text;
    EXPECT_TRUE(waitFor(
        [&] {
            text = paneText(window);
            return text.find("Playing: tone.mp3") != std::string::npos;
        },
        10000))
        << "the pane shows: " << text;
    EXPECT_EQ(text.find("Open a file"), std::string::npos) << text;
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(process->exitCode(20000), 0);
}

}  // namespace
