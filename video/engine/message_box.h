// The one place the engine talks to the user: the two refusal messages of
// openSequence. On Windows a MessageBoxA without owner; elsewhere, and in
// tests, the messages are only recorded.
#pragma once

#include <string>

namespace mpeg2 {

constexpr const char* kMessageCaption = "DVD Video Decoder";
constexpr const char* kMessageOnly420 = "This decoder only support 4:2:0 mode.";
constexpr const char* kMessageNoMemory = "Can not allocate memory.";

// An error box with an OK button.
void showErrorMessage(const char* text, const char* caption);

struct MessageBoxRecord {
    int count;
    std::string lastCaption;
    std::string lastText;
};
// What showErrorMessage has been asked to show while recording.
extern MessageBoxRecord messageBoxRecord;
// Tests record instead of opening a box (also under Wine); the reset clears
// the record.
void recordMessageBoxesForTesting(bool record);

}  // namespace mpeg2
