// A reference clock whose time moves only when a test sets it. Advise
// requests fire when the time is set past them.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <mutex>
#include <vector>

class ManualClock : public IReferenceClock {
public:
    // Comes with one reference.
    static ManualClock* create(REFERENCE_TIME start = 0);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP GetTime(REFERENCE_TIME* time) override;
    STDMETHODIMP AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                            DWORD_PTR* cookie) override;
    STDMETHODIMP AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime, HSEMAPHORE semaphore,
                                DWORD_PTR* cookie) override;
    STDMETHODIMP Unadvise(DWORD_PTR cookie) override;

    void setTime(REFERENCE_TIME time);
    void advance(REFERENCE_TIME delta);
    REFERENCE_TIME time();

private:
    explicit ManualClock(REFERENCE_TIME start) : now_(start) {}
    virtual ~ManualClock() = default;
    void fireDue();

    struct Advice {
        DWORD_PTR cookie;
        REFERENCE_TIME due;
        REFERENCE_TIME period;  // 0 for a one-shot
        HANDLE handle;
    };

    volatile LONG refs_ = 1;
    std::mutex mutex_;
    REFERENCE_TIME now_;
    DWORD_PTR nextCookie_ = 1;
    std::vector<Advice> advices_;
};
