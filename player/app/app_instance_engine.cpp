#include "app_instance_engine.h"

#include <cstdint>

#include "../framework/nx_frame.h"

namespace {

// Shared by every process mapping the program file; zero in the first one.
struct __attribute__((packed)) SharedInstanceState {
    volatile uint32_t mainWindow;
    volatile uint8_t running;
};
static_assert(sizeof(SharedInstanceState) == 5, "handle and flag");

__attribute__((section("SharedDa"), shared)) SharedInstanceState sharedState = {0, 0};

// Process-wide state of the first instance.
HANDLE firstEvent = nullptr;
HANDLE firstMutex = nullptr;

// The window a later instance last found published, while it waited.
HWND seenWindow = nullptr;

// A later instance looks again in steps this long while it waits.
constexpr DWORD WAIT_STEP_MS = 200;
// How long a first instance whose window has closed may take to end.
constexpr DWORD CLOSING_BOUND_MS = 30000;
// How long a set flag without a first instance holding the mutex is taken for
// one still starting; longer, and the flag is a dead instance's.
constexpr DWORD STARTING_GRACE_MS = 2000;

HWND toWindow(uint32_t value) { return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(value))); }
uint32_t fromWindow(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

enum class FirstInstance { running, gone, unknown };

FirstInstance firstInstanceState() {
    if (!sharedState.running) return FirstInstance::gone;
    HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, APP_INSTANCE_MUTEX_NAME);
    if (!mutex) return FirstInstance::unknown;
    DWORD result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
    // Free with the flag set: a first instance between taking the flag and
    // owning the mutex, or one that died and whose end was seen before.
    if (result == WAIT_OBJECT_0) return FirstInstance::unknown;
    return result == WAIT_TIMEOUT ? FirstInstance::running : FirstInstance::gone;
}

}  // namespace

HWND publishedMainWindow() { return toWindow(sharedState.mainWindow); }
bool firstInstanceRunningFlag() { return sharedState.running != 0; }

bool AppInstanceEngineImpl::tryBecomeFirst() {
    if (__atomic_exchange_n(&sharedState.running, 1, __ATOMIC_SEQ_CST) == 1) {
        seenWindow = publishedMainWindow();
        return false;
    }
    // Owned from its creation, so that no later instance finds it free while
    // this one runs. One that exists already is held for a moment by a later
    // instance that looks, or by the previous first instance on its way out.
    firstMutex = CreateMutexA(nullptr, TRUE, APP_INSTANCE_MUTEX_NAME);
    if (firstMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        DWORD owned = WaitForSingleObject(firstMutex, 5000);
        if (owned != WAIT_OBJECT_0 && owned != WAIT_ABANDONED) {
            CloseHandle(firstMutex);
            firstMutex = nullptr;
        }
    }
    firstEvent = CreateEventA(nullptr, FALSE, FALSE, APP_INSTANCE_EVENT_NAME);
    // A signal left from the previous first instance's window is not this one's.
    if (firstEvent && GetLastError() == ERROR_ALREADY_EXISTS) ResetEvent(firstEvent);
    return true;
}

void AppInstanceEngineImpl::setMainWindow(HWND window) {
    uint32_t expected = 0;
    if (!__atomic_compare_exchange_n(&sharedState.mainWindow, &expected, fromWindow(window), false, __ATOMIC_SEQ_CST,
                                     __ATOMIC_SEQ_CST))
        return;
    if (firstEvent) SetEvent(firstEvent);
}

HWND AppInstanceEngineImpl::waitForMainWindow() {
    services().trace("AppInstance: waiting for the first instance's window");
    DWORD unknownSince = 0;
    bool unknownSeen = false;
    // Gives up once a first instance has been unknown for the grace time.
    auto goOn = [&] {
        if (HWND published = publishedMainWindow()) seenWindow = published;
        FirstInstance state = firstInstanceState();
        if (state == FirstInstance::running) {
            unknownSeen = false;
            return true;
        }
        if (state == FirstInstance::gone) return false;
        if (!unknownSeen) {
            unknownSeen = true;
            unknownSince = GetTickCount();
        }
        return GetTickCount() - unknownSince < STARTING_GRACE_MS;
    };
    for (;;) {
        HANDLE event = OpenEventA(EVENT_ALL_ACCESS, TRUE, APP_INSTANCE_EVENT_NAME);
        if (event) {
            while (WaitForSingleObject(event, WAIT_STEP_MS) == WAIT_TIMEOUT && goOn()) {
            }
            CloseHandle(event);
            break;
        }
        // The first instance creates the event just after taking the flag.
        if (!goOn()) break;
        Sleep(20);
    }
    HWND window = publishedMainWindow();
    if (window) seenWindow = window;
    // A window that is gone (a first instance that ended) takes no hand-over.
    return window && IsWindow(window) ? window : nullptr;
}

bool waitForClosingFirstInstance(HWND refused) {
    HWND closing = refused ? refused : seenWindow;
    if (!closing) return false;
    services().trace("AppInstance: the first instance is closing");
    // Its shutdown takes the window back: then a new first instance may begin.
    DWORD start = GetTickCount();
    while (publishedMainWindow() == closing && sharedState.running) {
        if (GetTickCount() - start > CLOSING_BOUND_MS) return false;
        Sleep(20);
    }
    seenWindow = nullptr;
    return true;
}

void AppInstanceEngineImpl::shutdown() {
    uint32_t published = sharedState.mainWindow;
    if (published)
        __atomic_compare_exchange_n(&sharedState.mainWindow, &published, 0u, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    __atomic_store_n(&sharedState.running, 0, __ATOMIC_SEQ_CST);
    if (firstEvent) {
        CloseHandle(firstEvent);
        firstEvent = nullptr;
    }
    if (firstMutex) {
        ReleaseMutex(firstMutex);
        CloseHandle(firstMutex);
        firstMutex = nullptr;
    }
}

void AppInstanceEngineImpl::releaseNext() {
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, APP_INSTANCE_EVENT_NAME);
    if (!event) return;
    SetEvent(event);
    CloseHandle(event);
}
