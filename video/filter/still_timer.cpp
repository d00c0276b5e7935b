// The 40 ms still timer: a thread timer without a window, which only the
// thread that set it can kill and which fires only while that thread pumps.
// That thread is the one that ran the graph, in the player its window
// thread; the tick's decoding and delivery run on a worker of the filter,
// since a timed picture waits in the renderer until it is due and a still
// tick that waited there would freeze the window and its other timers.
#include "video/filter/filter_records.h"
#include "video/filter/video_decoder_filter.h"

namespace {

// The one timer that may act, and the filter it serves. A timer that fires
// without being this one (its filter stopped it from another thread, or is
// gone) is killed by its own thread, where killing works.
CCritSec timerLock;
UINT_PTR liveTimerId = 0;
VideoDecoderFilter* liveTimerFilter = nullptr;

void CALLBACK stillTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    VideoDecoderFilter* filter = nullptr;
    {
        CAutoLock lock(&timerLock);
        if (id == liveTimerId && liveTimerFilter && liveTimerFilter == activeFilter) filter = liveTimerFilter;
    }
    if (!filter) {
        KillTimer(nullptr, id);
        return;
    }
    filter->stillTimerFired();
}

}  // namespace

void VideoDecoderFilter::startStillTimer() {
    {
        std::lock_guard<std::mutex> held(stillWorkMutex);
        if (!stillWorker.joinable()) stillWorker = std::thread([this] { stillWorkerLoop(); });
    }
    CAutoLock lock(&timerLock);
    if (stillTimerId) return;
    stillTimerId = SetTimer(nullptr, 0, 40, stillTimerProc);
    stillTimerThread = GetCurrentThreadId();
    liveTimerId = stillTimerId;
    liveTimerFilter = this;
}

void VideoDecoderFilter::stopStillTimer() {
    CAutoLock lock(&timerLock);
    if (!stillTimerId) return;
    if (GetCurrentThreadId() == stillTimerThread) KillTimer(nullptr, stillTimerId);
    // From any other thread the timer is only retired; its next tick kills it.
    if (liveTimerId == stillTimerId) {
        liveTimerId = 0;
        liveTimerFilter = nullptr;
    }
    stillTimerId = 0;
}

void VideoDecoderFilter::stillTimerFired() {
    // Ticks that come while the worker is still busy with one are one tick.
    {
        std::lock_guard<std::mutex> held(stillWorkMutex);
        stillTickDue = true;
    }
    stillWorkWake.notify_one();
}

void VideoDecoderFilter::stillWorkerLoop() {
    std::unique_lock<std::mutex> held(stillWorkMutex);
    for (;;) {
        stillWorkWake.wait(held, [this] { return stillTickDue || stillWorkerQuits; });
        if (stillWorkerQuits) return;
        stillTickDue = false;
        held.unlock();
        onStillTimer();
        held.lock();
    }
}

void VideoDecoderFilter::endStillWorker() {
    {
        std::lock_guard<std::mutex> held(stillWorkMutex);
        stillWorkerQuits = true;
    }
    stillWorkWake.notify_one();
    if (stillWorker.joinable()) stillWorker.join();
}

void VideoDecoderFilter::onStillTimer() {
    if (videoStreamState.flushPending || videoStreamState.resetPending) return;
    FILTER_STATE state = State_Stopped;
    if (GetState(0, &state) != S_OK || state != State_Running) return;
    CAutoLock lock(&m_csReceive);
    // The timer may have stopped (end of stream, stop) while this tick
    // waited for the worker or the lock; both stop it under this lock.
    {
        CAutoLock timer(&timerLock);
        if (!stillTimerId) return;
    }
    FrameStoreLock::Scope stores(frameStores);
    road.stillTimerTick();
}
