/*
 * Runs a fixed pool of media samples that are handed out and taken back under one mutex. Commit
 * builds cBuffers SplitterSample objects. GetBuffer pops one from free_, waiting on returned_
 * while the pool is empty, and adds a reference to the allocator. A sample's last Release calls
 * giveBack, which pushes the sample back, wakes one waiter and drops that reference. Decommit
 * wakes every waiter. Samples are deleted only by SetProperties, when all of them are free, or by
 * the destructor.
 */
#include "platform/mpeg2_splitter/sample_allocator.h"

#include <cstdint>

// A buffer of the pool: the IMediaSample facts a splitter sets and a
// decoder reads, no media type of its own.
class SplitterSample final : public IMediaSample {
public:
    // storage_ holds align extra bytes, so data_ can move up to the next aligned address and still
    // have size bytes after it.
    SplitterSample(SplitterAllocator* owner, long size, long align)
        : owner_(owner), storage_(size_t(size) + size_t(align)), size_(size) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(storage_.data());
        // Example: storage at address 0x1003 with align 16 gives (16 - 3) % 16 = 13, so data_ sits
        // at 0x1010. An address that is already aligned gives (16 - 0) % 16 = 0.
        data_ = storage_.data() + (align > 1 ? (size_t(align) - at % size_t(align)) % size_t(align) : 0);
    }

    // GetBuffer calls this before handing a sample out. The count restarts at one, the taker's
    // reference, and the times and flags left from the last use are cleared.
    void reset() {
        refs_ = 1;
        actual_ = 0;
        hasStart_ = hasStop_ = sync_ = preroll_ = discontinuity_ = false;
        start_ = stop_ = 0;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMediaSample) {
            *ppv = static_cast<IMediaSample*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        // At zero the sample is not deleted. It goes back to its pool, which owns its memory.
        if (left == 0) owner_->giveBack(this);
        return ULONG(left);
    }

    STDMETHODIMP GetPointer(BYTE** buffer) override {
        if (!buffer) return E_POINTER;
        *buffer = data_;
        return S_OK;
    }
    STDMETHODIMP_(long) GetSize() override { return size_; }
    STDMETHODIMP GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        if (!start || !stop) return E_POINTER;
        if (!hasStart_) return VFW_E_SAMPLE_TIME_NOT_SET;
        *start = start_;
        if (!hasStop_) {
            *stop = start_ + 1;
            return VFW_S_NO_STOP_TIME;
        }
        *stop = stop_;
        return S_OK;
    }
    STDMETHODIMP SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override {
        hasStart_ = start != nullptr;
        // A stop time counts only when a start time is given as well.
        hasStop_ = start && stop;
        start_ = start ? *start : 0;
        stop_ = stop ? *stop : 0;
        return S_OK;
    }
    STDMETHODIMP IsSyncPoint() override { return sync_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetSyncPoint(BOOL on) override {
        sync_ = on != FALSE;
        return S_OK;
    }
    STDMETHODIMP IsPreroll() override { return preroll_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetPreroll(BOOL on) override {
        preroll_ = on != FALSE;
        return S_OK;
    }
    STDMETHODIMP_(long) GetActualDataLength() override { return actual_; }
    STDMETHODIMP SetActualDataLength(long length) override {
        // The length is bounded by the buffer size given at construction; no prefix is ever
        // reserved.
        if (length < 0 || length > size_) return VFW_E_BUFFER_OVERFLOW;
        actual_ = length;
        return S_OK;
    }
    STDMETHODIMP GetMediaType(AM_MEDIA_TYPE** type) override {
        if (!type) return E_POINTER;
        *type = nullptr;
        return S_FALSE;
    }
    // Clearing the type with null is accepted, and attaching one is refused, because samples carry
    // no media type.
    STDMETHODIMP SetMediaType(AM_MEDIA_TYPE* type) override { return type ? E_NOTIMPL : S_OK; }
    STDMETHODIMP IsDiscontinuity() override { return discontinuity_ ? S_OK : S_FALSE; }
    STDMETHODIMP SetDiscontinuity(BOOL on) override {
        discontinuity_ = on != FALSE;
        return S_OK;
    }
    STDMETHODIMP GetMediaTime(LONGLONG*, LONGLONG*) override { return VFW_E_MEDIA_TIME_NOT_SET; }
    STDMETHODIMP SetMediaTime(LONGLONG*, LONGLONG*) override { return S_OK; }

private:
    SplitterAllocator* owner_;
    std::vector<BYTE> storage_;
    BYTE* data_ = nullptr;
    long size_;
    LONG refs_ = 0;
    long actual_ = 0;
    bool hasStart_ = false, hasStop_ = false, sync_ = false, preroll_ = false, discontinuity_ = false;
    REFERENCE_TIME start_ = 0, stop_ = 0;
};

SplitterAllocator* SplitterAllocator::create() { return new SplitterAllocator(); }

// Each sample that is out holds a reference to the allocator, taken in GetBuffer, so this runs
// only after every sample has come back.
SplitterAllocator::~SplitterAllocator() {
    for (SplitterSample* sample : all_) delete sample;
}

STDMETHODIMP SplitterAllocator::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemAllocator) {
        *ppv = static_cast<IMemAllocator*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) SplitterAllocator::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) SplitterAllocator::Release() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
}

STDMETHODIMP SplitterAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
    if (!request || !actual) return E_POINTER;
    if (request->cBuffers <= 0 || request->cbBuffer <= 0 || request->cbPrefix < 0) return E_INVALIDARG;
    // cbAlign must be zero or a power of two: 16 & 15 is 0 and passes, while 12 & 11 is 8 and
    // fails.
    if (request->cbAlign < 0 || (request->cbAlign & (request->cbAlign - 1))) return VFW_E_BADALIGN;
    std::lock_guard<std::mutex> lock(mutex_);
    if (committed_) return VFW_E_ALREADY_COMMITTED;
    // The loop below deletes every sample, so none may be held by a taker.
    if (free_.size() != all_.size()) return VFW_E_BUFFERS_OUTSTANDING;
    for (SplitterSample* sample : all_) delete sample;
    all_.clear();
    free_.clear();
    props_ = *request;
    // Zero alignment is stored as 1 so that SplitterSample adds no offset. Prefixes are not
    // supported, so cbPrefix is always reported as 0.
    if (props_.cbAlign == 0) props_.cbAlign = 1;
    props_.cbPrefix = 0;
    *actual = props_;
    return S_OK;
}

STDMETHODIMP SplitterAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *props = props_;
    return S_OK;
}

STDMETHODIMP SplitterAllocator::Commit() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (props_.cBuffers <= 0) return VFW_E_SIZENOTSET;
    // Samples are made only on the first Commit after SetProperties. A Commit that follows a
    // Decommit reuses the same pool.
    if (all_.empty()) {
        for (long i = 0; i < props_.cBuffers; ++i) all_.push_back(new SplitterSample(this, props_.cbBuffer, props_.cbAlign));
        free_ = all_;
    }
    committed_ = true;
    return S_OK;
}

STDMETHODIMP SplitterAllocator::Decommit() {
    std::lock_guard<std::mutex> lock(mutex_);
    committed_ = false;
    // Waiters wake, find committed_ false and leave with VFW_E_NOT_COMMITTED. Samples already out
    // stay valid and come back through giveBack.
    if (waiting_ > 0) returned_.notify_all();
    return S_OK;
}

STDMETHODIMP SplitterAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME*, REFERENCE_TIME*, DWORD flags) {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    std::unique_lock<std::mutex> lock(mutex_);
    // The loop re-checks after each wake-up, because another taker may get the freed sample first.
    while (committed_ && free_.empty()) {
        if (flags & AM_GBF_NOWAIT) return VFW_E_TIMEOUT;
        ++waiting_;
        returned_.wait(lock);
        --waiting_;
    }
    if (!committed_) return VFW_E_NOT_COMMITTED;
    SplitterSample* taken = free_.back();
    free_.pop_back();
    taken->reset();
    AddRef();  // the sample out keeps its pool
    *sample = taken;
    return S_OK;
}

// Samples return through their own Release, so this only checks the pointer.
STDMETHODIMP SplitterAllocator::ReleaseBuffer(IMediaSample* sample) { return sample ? S_OK : E_POINTER; }

void SplitterAllocator::giveBack(SplitterSample* sample) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(sample);
        if (waiting_ > 0) returned_.notify_one();
    }
    // The reference is dropped after the lock is released, because it may be the last one and
    // delete the allocator together with its mutex.
    Release();
}
