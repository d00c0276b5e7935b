// Guards the engine's frame stores between the streaming thread, which
// decodes into them, and the host's thread, which copies the display frame.
// The streaming thread lets go of it while it waits on downstream (a buffer
// or a delivery): a paused renderer keeps it waiting there indefinitely, and
// no store is written meanwhile.
#pragma once

#include <windows.h>

#include <atomic>

#include "dshow/critical_section.h"

class FrameStoreLock {
public:
    void lock() {
        section_.Lock();
        if (depth_++ == 0) owner_.store(GetCurrentThreadId());
    }
    void unlock() {
        if (--depth_ == 0) owner_.store(0);
        section_.Unlock();
    }

    class Scope {
    public:
        explicit Scope(FrameStoreLock& lock) : lock_(lock) { lock_.lock(); }
        ~Scope() { lock_.unlock(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FrameStoreLock& lock_;
    };

    // Around a call that may block on downstream: released when the calling
    // thread holds it once, as the streaming road does; otherwise held on.
    class Waiting {
    public:
        explicit Waiting(FrameStoreLock& lock)
            : lock_(lock), released_(lock.owner_.load() == GetCurrentThreadId() && lock.depth_ == 1) {
            if (released_) lock_.unlock();
        }
        ~Waiting() {
            if (released_) lock_.lock();
        }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;

    private:
        FrameStoreLock& lock_;
        const bool released_;
    };

private:
    CCritSec section_;
    std::atomic<DWORD> owner_{0};
    int depth_ = 0;  // changed only by the owner
};
