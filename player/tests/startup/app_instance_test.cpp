// The single-instance engine within one process: the shared bytes, the
// event's signals and the first instance's end.
#include <gtest/gtest.h>

#include <thread>

#include "../../app/app_instance_engine.h"
#include "../../framework/nx_frame.h"

namespace {

HWND makeWindow() { return CreateWindowExA(0, "STATIC", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr); }

bool eventSignalled() {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, APP_INSTANCE_EVENT_NAME);
    if (!event) return false;
    bool signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
    CloseHandle(event);
    return signalled;
}

}  // namespace

TEST(AppInstanceEngine, PublishOnceThenHandOverThenClearAtShutdown) {
    auto engine = static_cast<AppInstanceEngine*>(services().createComponent(COMPONENT_ID_APP_INSTANCE_ENGINE));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(services().createComponent(COMPONENT_ID_APP_INSTANCE_ENGINE), engine);  // singleton
    engine->release();

    ASSERT_TRUE(engine->tryBecomeFirst());
    EXPECT_TRUE(firstInstanceRunningFlag());
    EXPECT_FALSE(engine->tryBecomeFirst());  // the flag is taken
    EXPECT_FALSE(eventSignalled());

    HWND first = makeWindow(), second = makeWindow();
    engine->setMainWindow(first);
    EXPECT_EQ(publishedMainWindow(), first);
    EXPECT_TRUE(eventSignalled());  // one signal, consumed by the look
    engine->setMainWindow(second);  // a second call changes nothing and signals nothing
    EXPECT_EQ(publishedMainWindow(), first);
    EXPECT_FALSE(eventSignalled());

    // A later instance let through by releaseNext gets the published window.
    engine->releaseNext();
    EXPECT_EQ(engine->waitForMainWindow(), first);
    // A window that is gone takes no hand-over.
    DestroyWindow(first);
    engine->releaseNext();
    EXPECT_EQ(engine->waitForMainWindow(), nullptr);

    // Shutdown clears the handle and the flag, so that the next first
    // instance can publish its own window while this section stays mapped.
    engine->shutdown();
    EXPECT_EQ(publishedMainWindow(), nullptr);
    EXPECT_FALSE(firstInstanceRunningFlag());
    DWORD start = GetTickCount();
    EXPECT_EQ(engine->waitForMainWindow(), nullptr);  // no first instance: no wait
    EXPECT_LT(GetTickCount() - start, 1000u);

    ASSERT_TRUE(engine->tryBecomeFirst());
    engine->setMainWindow(second);
    EXPECT_EQ(publishedMainWindow(), second);
    EXPECT_EQ(engine->waitForMainWindow(), second);
    engine->shutdown();
    DestroyWindow(second);
    engine->release();
}

TEST(AppInstanceEngine, NullWindowStillSignals) {
    auto engine = static_cast<AppInstanceEngine*>(services().createComponent(COMPONENT_ID_APP_INSTANCE_ENGINE));
    ASSERT_TRUE(engine->tryBecomeFirst());
    engine->setMainWindow(nullptr);
    EXPECT_EQ(publishedMainWindow(), nullptr);
    EXPECT_EQ(engine->waitForMainWindow(), nullptr);  // let through at once, nothing to hand over to
    engine->shutdown();
    engine->release();
}

// Another process that looks while this one starts must find the mutex held
// from the moment it exists, never free in between.
TEST(AppInstanceEngine, TheFirstInstanceOwnsItsMutexFromItsCreationToShutdown) {
    auto looksFree = [] {
        DWORD result = WAIT_FAILED;
        std::thread other([&] {
            HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, APP_INSTANCE_MUTEX_NAME);
            if (!mutex) return;
            result = WaitForSingleObject(mutex, 0);
            if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) ReleaseMutex(mutex);
            CloseHandle(mutex);
        });
        other.join();
        return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    };
    auto engine = static_cast<AppInstanceEngine*>(services().createComponent(COMPONENT_ID_APP_INSTANCE_ENGINE));
    ASSERT_TRUE(engine->tryBecomeFirst());
    EXPECT_FALSE(looksFree());
    // A mutex that another process keeps open is owned by the next first instance too.
    HANDLE kept = OpenMutexA(SYNCHRONIZE, FALSE, APP_INSTANCE_MUTEX_NAME);
    ASSERT_NE(kept, nullptr);
    engine->shutdown();
    EXPECT_FALSE(firstInstanceRunningFlag());
    EXPECT_TRUE(looksFree());
    ASSERT_TRUE(engine->tryBecomeFirst());
    EXPECT_FALSE(looksFree());
    engine->shutdown();
    CloseHandle(kept);
    engine->release();
}
