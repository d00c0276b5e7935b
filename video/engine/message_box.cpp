// Message-box hook.
#include "video/engine/message_box.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mpeg2 {

// Owned here and read by tests; only the call count and the last caption and text are kept, as
// copied strings.
MessageBoxRecord messageBoxRecord = {0, {}, {}};

namespace {
#ifdef _WIN32
// Off on Windows until a test turns it on; elsewhere there is no box to open, so every message is
// recorded.
bool recording = false;
#else
bool recording = true;
#endif
}  // namespace

// Off Windows the flag is ignored and recording stays on; the record is cleared either way.
void recordMessageBoxesForTesting(bool record) {
#ifdef _WIN32
    recording = record;
#else
    (void)record;
#endif
    messageBoxRecord = {0, {}, {}};
}

void showErrorMessage(const char* text, const char* caption) {
    if (recording) {
        messageBoxRecord.count += 1;
        messageBoxRecord.lastCaption = caption;
        messageBoxRecord.lastText = text;
        return;
    }
#ifdef _WIN32
    MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONERROR);
#endif
}

}  // namespace mpeg2
