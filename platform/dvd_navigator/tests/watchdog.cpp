// A test that hangs (a deadlock between the graph's threads, a call that
// never returns) ends the program at once, saying which test and what it
// waited for, rather than leaving it silent until the runner's time is up.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "navigator_fixture.h"

namespace {

// Far beyond the sum of the bounds a test waits with under load.
constexpr auto kTestBound = std::chrono::seconds(120);

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string test;  // empty between tests
    unsigned serial = 0;
    const char* waitFile = nullptr;
    int waitLine = 0;
    DWORD waitBound = 0;
    bool waiting = false;
};

Watch& watch() {
    static Watch* w = new Watch;  // outlives the tests' static objects
    return *w;
}

[[noreturn]] void expire(const Watch& w) {
    std::fprintf(stderr, "\n[ WATCHDOG ] %s still runs after %lld s: ", w.test.c_str(),
                 static_cast<long long>(kTestBound.count()));
    if (w.waiting)
        std::fprintf(stderr, "in the wait at %s:%d (bound %lu ms), which does not return\n", w.waitFile, w.waitLine,
                     static_cast<unsigned long>(w.waitBound));
    else if (w.waitFile)
        std::fprintf(stderr, "in a call after the wait at %s:%d, which does not return\n", w.waitFile, w.waitLine);
    else
        std::fprintf(stderr, "in a call before its first wait, which does not return\n");
    std::fflush(stderr);
    std::fflush(stdout);
    // Not ExitProcess: the hung threads hold locks its clean-up would want.
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(INFINITE);
}

class Watchdog : public testing::EmptyTestEventListener {
public:
    Watchdog() {
        std::thread([] {
            Watch& w = watch();
            std::unique_lock<std::mutex> held(w.mutex);
            for (;;) {
                w.changed.wait(held, [&] { return !w.test.empty(); });
                const unsigned serial = w.serial;
                if (!w.changed.wait_for(held, kTestBound, [&] { return w.serial != serial; })) expire(w);
            }
        }).detach();
    }
    void OnTestStart(const testing::TestInfo& info) override {
        Watch& w = watch();
        std::lock_guard<std::mutex> hold(w.mutex);
        w.test = std::string(info.test_suite_name()) + "." + info.name();
        w.waitFile = nullptr;
        w.waiting = false;
        ++w.serial;
        w.changed.notify_all();
    }
    void OnTestEnd(const testing::TestInfo&) override {
        Watch& w = watch();
        std::lock_guard<std::mutex> hold(w.mutex);
        w.test.clear();
        ++w.serial;
        w.changed.notify_all();
    }
};

const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

}  // namespace

void noteWait(const char* file, int line, DWORD boundMs) {
    Watch& w = watch();
    std::lock_guard<std::mutex> hold(w.mutex);
    w.waitFile = file;
    w.waitLine = line;
    w.waitBound = boundMs;
    w.waiting = true;
}

void noteWaitDone() {
    Watch& w = watch();
    std::lock_guard<std::mutex> hold(w.mutex);
    w.waiting = false;
}
