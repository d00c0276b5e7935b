// The splitter's own allocator for its output pins. The platform's memory
// allocator waits on and releases a semaphore for every buffer, and under
// Wine each of those is a server round trip; here a buffer is taken and given
// back under a lock, and a taker is woken only when it waits for one.
//
// Contract: SetProperties only while decommitted and no buffer is out;
// GetBuffer answers VFW_E_NOT_COMMITTED once decommitted (a waiter included);
// a sample goes back to the pool when its last reference goes, and keeps the
// allocator alive until then.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <condition_variable>
#include <mutex>
#include <vector>

class SplitterSample;

class SplitterAllocator final : public IMemAllocator {
public:
    static SplitterAllocator* create();  // one reference, the caller's

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

    void giveBack(SplitterSample* sample);

private:
    SplitterAllocator() = default;
    ~SplitterAllocator();

    LONG refs_ = 1;
    std::mutex mutex_;
    std::condition_variable returned_;
    int waiting_ = 0;  // takers blocked in GetBuffer
    bool committed_ = false;
    ALLOCATOR_PROPERTIES props_{};
    std::vector<SplitterSample*> all_;
    std::vector<SplitterSample*> free_;
};
