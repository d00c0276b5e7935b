// Message pumping for the thread that starts streaming: thread timers and
// window messages are dispatched only while that thread pumps.
#pragma once

#include <windows.h>

#include <functional>

// Dispatches messages until done() holds or timeoutMs passes; returns done().
bool pumpMessagesUntil(const std::function<bool()>& done, DWORD timeoutMs);

// Dispatches messages for the given time.
void pumpMessagesFor(DWORD milliseconds);
