// The 40 ms still timer: a thread timer without a window, which only the
// thread that set it can kill and which fires only while that thread pumps.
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
    filter->onStillTimer();
}

}  // namespace

void VideoDecoderFilter::startStillTimer() {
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

void VideoDecoderFilter::onStillTimer() {
    if (videoStreamState.flushPending || videoStreamState.resetPending) return;
    FILTER_STATE state = State_Stopped;
    if (GetState(0, &state) != S_OK || state != State_Running) return;
    CAutoLock lock(&m_csReceive);
    // A tick that waited for the lock behind an end of stream or a stop
    // (which end the timer under that lock) would re-deliver after the end.
    {
        CAutoLock timer(&timerLock);
        if (!stillTimerId) return;
    }
    FrameStoreLock::Scope stores(frameStores);
    road.stillTimerTick();
}
