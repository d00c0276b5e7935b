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

// A later instance looks again in steps this long while it waits.
constexpr DWORD WAIT_STEP_MS = 200;
// How long a set flag without a first instance holding the mutex is taken for
// one still starting; longer, and the flag is a dead instance's.
constexpr DWORD STARTING_GRACE_MS = 2000;

HWND toWindow(uint32_t value) { return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(value))); }
uint32_t fromWindow(HWND window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

enum class FirstInstance { running, gone, unknown };

FirstInstance firstInstanceState() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, APP_INSTANCE_MUTEX_NAME);
    if (!mutex) return sharedState.running ? FirstInstance::unknown : FirstInstance::gone;
    DWORD result = WaitForSingleObject(mutex, 0);
    if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
    CloseHandle(mutex);
    return result == WAIT_TIMEOUT ? FirstInstance::running : FirstInstance::gone;
}

}  // namespace

HWND publishedMainWindow() { return toWindow(sharedState.mainWindow); }
bool firstInstanceRunningFlag() { return sharedState.running != 0; }

bool AppInstanceEngineImpl::tryBecomeFirst() {
    if (__atomic_exchange_n(&sharedState.running, 1, __ATOMIC_SEQ_CST) == 1) return false;
    firstMutex = CreateMutexA(nullptr, FALSE, APP_INSTANCE_MUTEX_NAME);
    // A later instance may hold it for a moment while it looks.
    if (firstMutex && WaitForSingleObject(firstMutex, 5000) == WAIT_TIMEOUT) {
        CloseHandle(firstMutex);
        firstMutex = nullptr;
    }
    firstEvent = CreateEventA(nullptr, FALSE, FALSE, APP_INSTANCE_EVENT_NAME);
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
    // A window that is gone (a first instance that ended) takes no hand-over.
    return window && IsWindow(window) ? window : nullptr;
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
