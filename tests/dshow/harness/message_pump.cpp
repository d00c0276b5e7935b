/*
 * Runs a message loop on the calling thread: dispatch all queued messages, check done, then sleep
 * until input arrives or at most 10 ms pass.
 */
#include "message_pump.h"

namespace {

void dispatchPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    DWORD begin = GetTickCount();
    for (;;) {
        dispatchPending();
        if (done()) return true;
        DWORD elapsed = GetTickCount() - begin;
        // done is checked once more after the timeout; unsigned subtraction keeps elapsed right
        // across a tick-count wrap.
        if (elapsed >= timeoutMs) return done();
        DWORD wait = timeoutMs - elapsed;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait < 10 ? wait : 10, QS_ALLINPUT);
    }
}

void pumpMessagesFor(DWORD milliseconds) {
    pumpMessagesUntil([] { return false; }, milliseconds);
}
