// One run of the real player in a test: started with its command line,
// its window and video area found, closed at the end of the test (which
// must see it exit cleanly), and its trace printed when the test failed.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "player_process.h"

namespace playertest {

class PlayerRun : public testing::Test {
protected:
    // Starts Quintaro.exe with `arguments` and waits (up to a minute) for
    // its window and video area, and for a trace line starting with
    // `until` when one is given.
    void startPlayer(const std::string& arguments, const std::string& until);
    void TearDown() override;

    // The position text under the picture ("M:SS / M:SS").
    std::string positionText() const;
    // Waits until the position text reads `text`; false when it did not within boundMs.
    bool waitForPositionText(const std::string& text, DWORD boundMs) const;
    // Posts a key's press and release to the player's window.
    void press(WPARAM key) const;

    std::unique_ptr<Process> process_;
    HWND window_ = nullptr;
    HWND area_ = nullptr;
};

// The text of a window of the player (its own controls' texts too), empty
// when the window does not answer within 10 s.
std::string windowText(HWND window);

}  // namespace playertest
