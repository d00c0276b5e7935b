// Our memory allocator, used where a pin of ours brings or offers one.
// Buffers are taken and given back under a lock; a taker sleeps on an event
// only while no buffer is free, so a buffer handed over costs no kernel
// object when one is there (under Wine every wait or signal of one is a
// server round trip).
//
// Contract, as the platform's allocator keeps it:
// - SetProperties: the alignment a power of two up to 64 KiB (else
//   VFW_E_BADALIGN), only while decommitted (VFW_E_ALREADY_COMMITTED) with
//   every buffer back (VFW_E_BUFFERS_OUTSTANDING); the buffer size grows so
//   that prefix plus buffer fill whole alignment units.
// - Commit without a count or size: VFW_E_SIZENOTSET. Decommit wakes every
//   taker asleep with VFW_E_NOT_COMMITTED; the memory goes once every sample
//   is back (a Commit before then keeps it).
// - GetBuffer: VFW_E_NOT_COMMITTED while decommitted, VFW_E_TIMEOUT with
//   AM_GBF_NOWAIT and no buffer free. The sample comes with no times, flags
//   or media type; its last Release gives it back, and each sample out keeps
//   the allocator alive.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <vector>

#include "dshow/core/sample_pool.h"
#include "dshow/critical_section.h"

class CMediaSample;

class CMemAllocator final : public IMemAllocator {
public:
    // A new allocator with one reference, the caller's.
    static HRESULT CreateInstance(IMemAllocator** allocator);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* props) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    STDMETHODIMP GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) override;
    // Only a sample of this allocator whose last reference went.
    STDMETHODIMP ReleaseBuffer(IMediaSample* sample) override;

private:
    CMemAllocator(HANDLE wake);
    ~CMemAllocator();
    void freeMemory();

    LONG refs_ = 1;
    CCritSec lock_;
    HANDLE wake_;  // auto-reset: one sleeping taker at a time
    dshowcore::SamplePool pool_;
    BYTE* block_ = nullptr;
    std::vector<CMediaSample*> samples_;
};
