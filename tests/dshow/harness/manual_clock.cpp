/*
 * Implements a COM reference clock whose time changes only through setTime and advance, and
 * GetTime returns that value. Advise requests are stored with a due time and fired by fireDue,
 * which runs under the mutex whenever time moves or a request is added, so a request already due
 * fires at once. One-shot requests set their event and are removed; periodic ones release their
 * semaphore once for each period passed and stay until Unadvise.
 */
#include "manual_clock.h"

#include <new>

// The count starts at 1, so the caller owns the new clock; null if allocation fails.
ManualClock* ManualClock::create(REFERENCE_TIME start) { return new (std::nothrow) ManualClock(start); }

STDMETHODIMP ManualClock::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IReferenceClock) {
        *ppv = static_cast<IReferenceClock*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) ManualClock::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) ManualClock::Release() {
    LONG left = InterlockedDecrement(&refs_);
    // The clock deletes itself when the last reference goes, and 0 is returned.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP ManualClock::GetTime(REFERENCE_TIME* time) {
    if (!time) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *time = now_;
    return S_OK;
}

STDMETHODIMP ManualClock::AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                                     DWORD_PTR* cookie) {
    if (!cookie) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *cookie = nextCookie_++;
    // The due time is baseTime plus streamTime: 1000 plus 500 fires once the clock reaches 1500.
    advices_.push_back({*cookie, baseTime + streamTime, 0, reinterpret_cast<HANDLE>(event)});
    fireDue();
    return S_OK;
}

STDMETHODIMP ManualClock::AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE semaphore,
                                         DWORD_PTR* cookie) {
    if (!cookie) return E_POINTER;
    // A period of zero or less is refused; fireDue's catch-up loop depends on a positive period to
    // end.
    if (periodTime <= 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    *cookie = nextCookie_++;
    advices_.push_back({*cookie, startTime, periodTime, reinterpret_cast<HANDLE>(semaphore)});
    fireDue();
    return S_OK;
}

STDMETHODIMP ManualClock::Unadvise(DWORD_PTR cookie) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = advices_.begin(); it != advices_.end(); ++it) {
        if (it->cookie == cookie) {
            advices_.erase(it);
            return S_OK;
        }
    }
    // S_FALSE for a cookie that is unknown or already fired as a one-shot.
    return S_FALSE;
}

void ManualClock::setTime(REFERENCE_TIME time) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ = time;
    fireDue();
}

void ManualClock::advance(REFERENCE_TIME delta) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += delta;
    fireDue();
}

REFERENCE_TIME ManualClock::time() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

// Called with mutex_ held; a request is due when its time is at or before now_.
void ManualClock::fireDue() {
    for (auto it = advices_.begin(); it != advices_.end();) {
        if (it->due > now_) {
            ++it;
        } else if (it->period == 0) {
            SetEvent(it->handle);
            it = advices_.erase(it);
        } else {
            // A periodic request catches up: start 0, period 100 and time set to 250 release the
            // semaphore three times (due 0, 100, 200) and leave the next due at 300.
            while (it->due <= now_) {
                ReleaseSemaphore(it->handle, 1, nullptr);
                it->due += it->period;
            }
            ++it;
        }
    }
}
