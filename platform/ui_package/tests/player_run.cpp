/*
 * PlayerRun fixture: startPlayer marks the trace, starts the player and waits for its window and
 * video area, then for a trace line if one is given. TearDown prints the run's trace when the test
 * failed, closes the window and expects exit code 0 within 30 s. positionText and press address
 * the window found at the start.
 */
#include "player_run.h"

#include <cstdio>

#include "../main_window.h"

namespace playertest {

// The mark is set before the start, so the queries see none of an earlier run's lines.
void PlayerRun::startPlayer(const std::string& arguments, const std::string& until) {
    tracedFrom = traced().size();
    process_ = start(player(), arguments);
    // window_ and area_ are refreshed on each poll. An ASSERT here returns only from startPlayer,
    // not from the calling test.
    ASSERT_TRUE(waitFor(
        [&] {
            window_ = playerWindow();
            area_ = window_ ? FindWindowExA(window_, nullptr, "QuintaroVideoArea", nullptr) : nullptr;
            return area_ != nullptr;
        },
        60000))
        << "no player window with its video area within 60 s of the start with: " << arguments;
    if (!until.empty()) {
        ASSERT_TRUE(waitForLine(until, 60000)) << "no \"" << until << "\" within 60 s of the start with: " << arguments;
    }
}

void PlayerRun::TearDown() {
    if (HasFailure())
        for (const std::string& line : sinceMark()) std::printf("traced: %s\n", line.c_str());
    // IsWindow skips a window that is already gone. process_ stays null when startPlayer never
    // ran, and then no exit is checked.
    if (window_ && IsWindow(window_)) PostMessageA(window_, WM_CLOSE, 0, 0);
    if (process_) {
        EXPECT_EQ(process_->exitCode(30000), 0) << "the player did not close cleanly within 30 s";
    }
}

std::string windowText(HWND window) {
    // Asked of the window itself: GetWindowText of another process's window
    // reads only the text the system keeps, which an edit control does not update.
    DWORD_PTR length = 0;
    // The length excludes the terminating zero, so one more byte is allocated. WM_GETTEXT reports
    // the count copied without it, and the resize keeps exactly that count.
    if (!SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 10000, &length)) return {};
    std::string text(size_t(length) + 1, '\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutA(window, WM_GETTEXT, WPARAM(text.size()), reinterpret_cast<LPARAM>(&text[0]), SMTO_NORMAL,
                             10000, &copied))
        return {};
    text.resize(size_t(copied));
    return text;
}

std::string PlayerRun::positionText() const { return windowText(GetDlgItem(window_, TIME_TEXT_ID)); }

bool PlayerRun::waitForPositionText(const std::string& text, DWORD boundMs) const {
    return waitFor([&] { return positionText() == text; }, boundMs);
}

// Down and then up are posted to the player's queue without waiting for either to be handled.
void PlayerRun::press(WPARAM key) const {
    PostMessageA(window_, WM_KEYDOWN, key, 0);
    PostMessageA(window_, WM_KEYUP, key, 0);
}

}  // namespace playertest
