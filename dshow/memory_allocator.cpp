/*
 * The allocator's COM side, a block of virtual memory cut into samples, with the counting and
 * state rules delegated to dshowcore::SamplePool. Every method takes the critical section before
 * it touches the pool or samples_. Memory is made on a Commit that the pool says needs it, and
 * freed when the pool says the last sample came back after a Decommit. A taker with no free buffer
 * leaves the lock and sleeps on the auto-reset event. Whoever wakes passes the wake on when the
 * pool says so, so one signal can reach several sleepers in turn.
 */
#include "dshow/memory_allocator.h"

#include "dshow/media_sample.h"

HRESULT CMemAllocator::CreateInstance(IMemAllocator** allocator) {
    if (!allocator) return E_POINTER;
    *allocator = nullptr;
    // Auto-reset and unsignalled: each SetEvent releases at most one sleeping GetBuffer.
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!wake) return E_OUTOFMEMORY;
    *allocator = new CMemAllocator(wake);
    return S_OK;
}

CMemAllocator::CMemAllocator(HANDLE wake) : wake_(wake) {}

CMemAllocator::~CMemAllocator() {
    freeMemory();
    CloseHandle(wake_);
}

// Called only once no sample is out (when the pool reports the last one back) or from the
// destructor.
void CMemAllocator::freeMemory() {
    for (CMediaSample* sample : samples_) delete sample;
    samples_.clear();
    if (block_) VirtualFree(block_, 0, MEM_RELEASE);
    block_ = nullptr;
}

STDMETHODIMP CMemAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
        *ppv = static_cast<IMemAllocator*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMemAllocator::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CMemAllocator::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_POINTER;
    // The request is checked and rounded before the lock is taken, since the check reads only the
    // request.
    const dshowcore::PoolProperties asked{request->cBuffers, request->cbBuffer, request->cbAlign, request->cbPrefix};
    dshowcore::PoolProperties granted;
    switch (dshowcore::grantProperties(asked, granted)) {
        case dshowcore::PropertiesCheck::BadAlign: return VFW_E_BADALIGN;
        case dshowcore::PropertiesCheck::Invalid: return E_INVALIDARG;
        case dshowcore::PropertiesCheck::Ok: break;
    }
    CAutoLock lock(&lock_);
    switch (pool_.setProperties(granted)) {
        case dshowcore::SamplePool::Set::AlreadyCommitted: return VFW_E_ALREADY_COMMITTED;
        case dshowcore::SamplePool::Set::BuffersOutstanding: return VFW_E_BUFFERS_OUTSTANDING;
        case dshowcore::SamplePool::Set::Ok: break;
    }
    // The caller learns the rounded values, which can exceed what it asked for.
    actual->cBuffers = granted.count;
    actual->cbBuffer = granted.size;
    actual->cbAlign = granted.align;
    actual->cbPrefix = granted.prefix;
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    CAutoLock lock(&lock_);
    const dshowcore::PoolProperties& now = pool_.properties();
    props->cBuffers = now.count;
    props->cbBuffer = now.size;
    props->cbAlign = now.align;
    props->cbPrefix = now.prefix;
    return S_OK;
}

STDMETHODIMP CMemAllocator::Commit() {
    CAutoLock lock(&lock_);
    switch (pool_.commit()) {
        case dshowcore::SamplePool::Commit::Ok: return S_OK;
        case dshowcore::SamplePool::Commit::SizeNotSet: return VFW_E_SIZENOTSET;
        case dshowcore::SamplePool::Commit::NeedMemory: break;
    }
    const dshowcore::PoolProperties& props = pool_.properties();
    size_t stride = 0, bytes = 0;
    if (!dshowcore::poolLayout(props, stride, bytes)) return E_OUTOFMEMORY;
    // Whole pages on the allocation granularity: any alignment granted holds.
    block_ = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!block_) return E_OUTOFMEMORY;
    samples_.reserve(size_t(props.count));
    // Example: 3 buffers with stride 4096 and prefix 16 put the samples at offsets 16, 4112 and
    // 8208 of the block.
    for (long i = 0; i < props.count; ++i)
        samples_.push_back(new CMediaSample(this, block_ + size_t(i) * stride + size_t(props.prefix), props.size));
    // Told only after every sample exists, so no GetBuffer can take an index that has no sample
    // behind it.
    pool_.memoryReady();
    return S_OK;
}

STDMETHODIMP CMemAllocator::Decommit() {
    CAutoLock lock(&lock_);
    // Read before decommit changes the state, so only a real transition wakes the sleepers.
    const bool wasCommitted = pool_.committed();
    if (pool_.decommit()) freeMemory();
    // Takers asleep wake one after another, each passing the wake on.
    if (wasCommitted && pool_.waiting() > 0) SetEvent(wake_);
    return S_OK;
}

STDMETHODIMP CMemAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    CAutoLock lock(&lock_);
    size_t index = 0;
    for (;;) {
        const dshowcore::SamplePool::Take took = pool_.take(index);
        if (took == dshowcore::SamplePool::Take::Taken) break;
        // Decommitted while this taker was waiting or before it came: it may pass the wake to the
        // next sleeper and then fails.
        if (took == dshowcore::SamplePool::Take::NotCommitted) {
            if (pool_.passWakeOn()) SetEvent(wake_);
            return VFW_E_NOT_COMMITTED;
        }
        if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
        // The lock is given up while sleeping so that ReleaseBuffer and Decommit can run; the pool
        // is consulted again after waking.
        pool_.beginWait();
        lock_.Unlock();
        WaitForSingleObject(wake_, INFINITE);
        lock_.Lock();
        pool_.endWait();
    }
    // The pool decides whether a free buffer or a decommit should reach another sleeper, and this
    // taker passes the wake on.
    if (pool_.passWakeOn()) SetEvent(wake_);
    CMediaSample* taken = samples_[index];
    taken->taken();
    AddRef();  // released when the sample comes back
    *sample = taken;
    return S_OK;
}

STDMETHODIMP CMemAllocator::ReleaseBuffer(IMediaSample* sample) {
    if (!sample) return E_POINTER;
    {
        CAutoLock lock(&lock_);
        size_t index = 0;
        while (index < samples_.size() && samples_[index] != sample) ++index;
        // Refuses samples not from this allocator, samples not out, and samples that still hold
        // references.
        if (index == samples_.size() || !pool_.isOut(index) || samples_[index]->references() != 0) return E_INVALIDARG;
        const dshowcore::SamplePool::Returned back = pool_.giveBack(index);
        if (back.wakeTaker) SetEvent(wake_);
        if (back.freeMemory) freeMemory();
    }
    // Outside the lock's scope, because dropping the last reference deletes the allocator together
    // with lock_.
    Release();  // the reference its GetBuffer took; may delete this allocator
    return S_OK;
}
