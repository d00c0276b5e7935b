/*
 * Implements a renderer-like test filter whose one input pin passes each streaming call into the
 * filter, which records samples and events under its own mutex_ and condition variable. The pin
 * uses the filter's DirectShow lock for connection work, while mutex_ guards the test settings,
 * the recorded data and the flags that blocking waits check; changes that a waiter checks call
 * notify_all on changed_. Active sets active_ before the base class activates and Inactive clears
 * it through releaseAll, so record accepts samples only between the two. Test threads read copies
 * through the accessors or wait with timeouts.
 */
#include "capture_sink.h"

#include <chrono>
#include <new>

// {44E9AB61-0641-461D-9636-A3A8F308987B}
static const CLSID CLSID_TestCaptureSink = {
    0x44e9ab61, 0x0641, 0x461d, {0x96, 0x36, 0xa3, 0xa8, 0xf3, 0x08, 0x98, 0x7b}};

// The pin shares the filter's critical section, so pin and filter state change under one lock.
CaptureInputPin::CaptureInputPin(CaptureSink* filter, HRESULT* phr)
    : CBaseInputPin(NAME("Capture pin"), filter, filter->m_pLock, phr, L"Input"), sink_(filter) {}

// Any type that typeAccepted rejects yields S_FALSE, which ReceiveConnection below treats as not
// accepted.
HRESULT CaptureInputPin::CheckMediaType(const CMediaType* type) { return sink_->typeAccepted(*type) ? S_OK : S_FALSE; }

STDMETHODIMP CaptureInputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) {
    if (!connector || !type) return E_POINTER;
    {
        CAutoLock lock(m_pLock);
        // A call from the current peer while connected is taken as a reconnection: the new type
        // replaces m_mt in place and a Reconnect event is logged, with no disconnect. Any other
        // connector goes to the base class after the lock is dropped.
        if (m_Connected && m_Connected == connector) {
            CMediaType proposed(*type);
            if (CheckMediaType(&proposed) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
            m_mt = proposed;
            sink_->recordEvent({CaptureEvent::Kind::Reconnect});
            return S_OK;
        }
    }
    return CBaseInputPin::ReceiveConnection(connector, type);
}

STDMETHODIMP CaptureInputPin::GetAllocator(IMemAllocator** allocator) {
    // When the test withdraws the offer, upstream gets VFW_E_NO_ALLOCATOR and a null pointer and
    // has to supply an allocator itself.
    if (!sink_->allocatorOffered()) {
        if (allocator) *allocator = nullptr;
        return VFW_E_NO_ALLOCATOR;
    }
    return CBaseInputPin::GetAllocator(allocator);
}

STDMETHODIMP CaptureInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
    if (!props) return E_POINTER;
    // E_NOTIMPL when no requirements were set leaves upstream to choose its own sizes.
    return sink_->allocatorRequirements(*props) ? S_OK : E_NOTIMPL;
}

STDMETHODIMP CaptureInputPin::Receive(IMediaSample* sample) {
    // The base Receive checks state, flushing and any attached type; only S_OK lets the sample be
    // recorded, so a sample rejected there leaves no trace.
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    return sink_->record(sample);
}

STDMETHODIMP CaptureInputPin::EndOfStream() {
    // The event is logged before EC_COMPLETE is raised; the thread may then stay here until a
    // flush ends when holdEndOfStream is on, and S_OK is returned in every case.
    sink_->recordEvent({CaptureEvent::Kind::EndOfStream});
    sink_->endOfStream();
    sink_->waitForEndFlushAfterEndOfStream();
    return S_OK;
}

STDMETHODIMP CaptureInputPin::BeginFlush() {
    // The base class sets the flushing flag first, so a Receive woken by wakeBlocked sees
    // IsFlushing and returns.
    CBaseInputPin::BeginFlush();
    sink_->recordEvent({CaptureEvent::Kind::BeginFlush});
    sink_->wakeBlocked();
    return S_OK;
}

STDMETHODIMP CaptureInputPin::EndFlush() {
    // The event is logged before the base class clears flushing, and endFlushed afterwards raises
    // the count that a held EndOfStream waits for.
    sink_->recordEvent({CaptureEvent::Kind::EndFlush});
    HRESULT hr = CBaseInputPin::EndFlush();
    sink_->endFlushed();
    return hr;
}

STDMETHODIMP CaptureInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    CBaseInputPin::NewSegment(start, stop, rate);
    // Only NewSegment events carry times and rate; the sample index stays 0.
    sink_->recordEvent({CaptureEvent::Kind::NewSegment, 0, start, stop, rate});
    return S_OK;
}

HRESULT CaptureInputPin::Active() {
    // active_ is set before the base class activates, so the first Receive is not turned away.
    sink_->setActive(true);
    return CBaseInputPin::Active();
}

HRESULT CaptureInputPin::Inactive() {
    // Clearing active_ and waking waiters before the base Inactive lets a streaming thread parked
    // in record or EndOfStream return; held samples are given back to the allocator.
    sink_->releaseAll();
    return CBaseInputPin::Inactive();
}

CaptureSink::CaptureSink(HRESULT* phr) : CBaseFilter(NAME("Capture sink"), nullptr, &lock_, CLSID_TestCaptureSink) {
    // A null pin or seeking object is caught in create, which deletes the half-built filter;
    // seeking calls are passed upstream through the pin.
    pin_ = new (std::nothrow) CaptureInputPin(this, phr);
    if (pin_)
        seeking_ = new (std::nothrow) CPosPassThru(NAME("Sink seeking"), GetOwner(), phr, static_cast<IPin*>(pin_));
}

CaptureSink::~CaptureSink() {
    // Held samples are released while the pin still exists.
    releaseHeldBuffers();
    delete seeking_;
    delete pin_;
}

CaptureSink* CaptureSink::create() {
    HRESULT hr = S_OK;
    auto* sink = new (std::nothrow) CaptureSink(&hr);
    if (!sink) return nullptr;
    // Either object missing or any failure reported through hr makes create return null.
    if (!sink->pin_ || !sink->seeking_ || FAILED(hr)) {
        delete sink;
        return nullptr;
    }
    // The filter starts with no references, so the caller gets exactly one.
    sink->NonDelegatingAddRef();
    return sink;
}

STDMETHODIMP CaptureSink::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // The misc flags report the filter as a renderer, so the graph counts on its EC_COMPLETE;
    // IMediaSeeking is answered by the pass-through object.
    if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
    if (riid == IID_IMediaSeeking) return seeking_->NonDelegatingQueryInterface(riid, ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* CaptureSink::GetPin(int index) { return index == 0 ? pin_ : nullptr; }

STDMETHODIMP CaptureSink::Run(REFERENCE_TIME start) {
    CAutoLock lock(m_pLock);
    HRESULT hr = CBaseFilter::Run(start);
    bool complete = false;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // An end of stream received while not running is kept in eosPending_ and reported here
        // once running; the flag is cleared either way, so it is reported once.
        complete = eosPending_;
        eosPending_ = false;
    }
    // A renderer completes once it runs and has seen the end of its stream.
    if (SUCCEEDED(hr) && complete) NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CaptureSink::Stop() {
    CAutoLock lock(m_pLock);
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // A stop drops a pending completion so that a later Run does not report it.
        eosPending_ = false;
    }
    return CBaseFilter::Stop();
}

void CaptureSink::endOfStream() {
    bool running;
    {
        CAutoLock lock(m_pLock);
        // The state is read under the filter lock and mutex_ is taken inside it, the same order as
        // in Run and Stop; when not running the completion is left to Run.
        running = m_State == State_Running;
        if (!running) {
            std::lock_guard<std::mutex> guard(mutex_);
            eosPending_ = true;
        }
    }
    {
        std::lock_guard<std::mutex> guard(mutex_);
        ++eos_;
        changed_.notify_all();
    }
    // EC_COMPLETE is raised only after both locks are released.
    if (running) NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void CaptureSink::acceptOnly(const GUID& majorType, const GUID& subtype) {
    std::lock_guard<std::mutex> guard(mutex_);
    acceptMajor_ = majorType;
    acceptSub_ = subtype;
}

bool CaptureSink::typeAccepted(const CMediaType& type) {
    std::lock_guard<std::mutex> guard(mutex_);
    // GUID_NULL in either field lets any value through for it; acceptOnly with a major type alone
    // accepts every subtype of it.
    if (acceptMajor_ != GUID_NULL && type.majortype != acceptMajor_) return false;
    if (acceptSub_ != GUID_NULL && type.subtype != acceptSub_) return false;
    return true;
}

void CaptureSink::setAllocatorRequirements(const ALLOCATOR_PROPERTIES& wanted) {
    std::lock_guard<std::mutex> guard(mutex_);
    requirements_ = wanted;
    haveRequirements_ = true;
}

void CaptureSink::offerAllocator(bool offer) {
    std::lock_guard<std::mutex> guard(mutex_);
    offerAllocator_ = offer;
}

bool CaptureSink::allocatorOffered() {
    std::lock_guard<std::mutex> guard(mutex_);
    return offerAllocator_;
}

bool CaptureSink::allocatorRequirements(ALLOCATOR_PROPERTIES& wanted) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!haveRequirements_) return false;
    wanted = requirements_;
    return true;
}

bool CaptureSink::connectedAllocator(ALLOCATOR_PROPERTIES& properties) {
    CAutoLock lock(m_pLock);
    // False before connection or while the upstream pin has set no allocator; the properties are
    // those the allocator reports at call time.
    if (!pin_->m_pAllocator) return false;
    return SUCCEEDED(pin_->m_pAllocator->GetProperties(&properties));
}

void CaptureSink::refuseWith(HRESULT result) {
    std::lock_guard<std::mutex> guard(mutex_);
    refuse_ = result;
}

void CaptureSink::holdBuffers(bool hold) {
    std::lock_guard<std::mutex> guard(mutex_);
    hold_ = hold;
}

void CaptureSink::releaseHeldBuffers() {
    std::vector<IMediaSample*> held;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // The list is swapped out under the mutex and released outside it, so each Release runs
        // without mutex_ held.
        held.swap(held_);
    }
    for (IMediaSample* sample : held) sample->Release();
}

void CaptureSink::blockReceive(bool block) {
    std::lock_guard<std::mutex> guard(mutex_);
    block_ = block;
    changed_.notify_all();
}

void CaptureSink::holdEndOfStream(bool hold) {
    std::lock_guard<std::mutex> guard(mutex_);
    holdEos_ = hold;
    changed_.notify_all();
}

void CaptureSink::waitForEndFlushAfterEndOfStream() {
    std::unique_lock<std::mutex> guard(mutex_);
    // The EndFlush count at entry is kept so that only a flush ending after this point frees the
    // thread; with holdEos_ off or the sink inactive it returns at once.
    const size_t seen = endFlushes_;
    changed_.wait(guard, [&] { return !holdEos_ || !active_ || endFlushes_ != seen; });
}

void CaptureSink::endFlushed() {
    std::lock_guard<std::mutex> guard(mutex_);
    ++endFlushes_;
    changed_.notify_all();
}

void CaptureSink::wakeBlocked() {
    std::lock_guard<std::mutex> guard(mutex_);
    changed_.notify_all();
}

void CaptureSink::setActive(bool active) {
    std::lock_guard<std::mutex> guard(mutex_);
    active_ = active;
}

void CaptureSink::releaseAll() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        active_ = false;
        block_ = false;
        holdEos_ = false;
        changed_.notify_all();
    }
    releaseHeldBuffers();
}

HRESULT CaptureSink::record(IMediaSample* sample) {
    {
        std::unique_lock<std::mutex> guard(mutex_);
        // Checks come in order: inactive, a refusal result that is counted, then a block.
        if (!active_) return VFW_E_WRONG_STATE;
        if (refuse_ != S_OK) {
            ++refused_;
            changed_.notify_all();
            return refuse_;
        }
        if (block_) {
            // blocked_ is what waitForBlockedReceive watches to see that the streaming thread is
            // parked.
            blocked_ = true;
            changed_.notify_all();
            // Released by blockReceive(false), a flush or a stop.
            changed_.wait(guard, [this] { return !block_ || !active_ || pin_->IsFlushing(); });
            blocked_ = false;
            if (!active_) return VFW_E_WRONG_STATE;
            // Still blocked after waking means a flush woke it: S_FALSE tells upstream to stop
            // pushing and nothing is recorded.
            if (block_) return S_FALSE;
        }
    }
    // The sample is read and copied outside the mutex.
    CapturedSample captured;
    BYTE* data = nullptr;
    long length = sample->GetActualDataLength();
    // Bytes are skipped when keepBytes is off, when no pointer is available, or when the length is
    // not positive.
    if (keepBytes_ && SUCCEEDED(sample->GetPointer(&data)) && data && length > 0)
        captured.bytes.assign(data, data + length);
    REFERENCE_TIME start = 0, stop = 0;
    HRESULT timed = sample->GetTime(&start, &stop);
    if (SUCCEEDED(timed)) {
        captured.hasStart = true;
        captured.start = start;
        // S_OK carries both times; another success code, such as VFW_S_NO_STOP_TIME, carries only
        // a start, and stop is then stored as 0.
        captured.hasStop = timed == S_OK;
        captured.stop = captured.hasStop ? stop : 0;
    }
    captured.syncPoint = sample->IsSyncPoint() == S_OK;
    captured.discontinuity = sample->IsDiscontinuity() == S_OK;
    captured.preroll = sample->IsPreroll() == S_OK;
    AM_MEDIA_TYPE* type = nullptr;
    if (sample->GetMediaType(&type) == S_OK && type) {
        // The attached type is copied into a CMediaType and the allocated original freed.
        captured.mediaType.emplace(*type);
        DeleteMediaType(type);
    }
    std::lock_guard<std::mutex> guard(mutex_);
    // active_ is checked again because Inactive may have run while the sample was copied; a held
    // sample gets its own reference, which releaseHeldBuffers gives back.
    if (!active_) return VFW_E_WRONG_STATE;
    if (hold_) {
        sample->AddRef();
        held_.push_back(sample);
    }
    samples_.push_back(std::move(captured));
    // The event stores the index of the sample just appended, 0 for the first, matching the order
    // of samples().
    events_.push_back({CaptureEvent::Kind::Sample, samples_.size() - 1});
    changed_.notify_all();
    return S_OK;
}

void CaptureSink::recordEvent(CaptureEvent event) {
    std::lock_guard<std::mutex> guard(mutex_);
    events_.push_back(event);
    changed_.notify_all();
}

std::vector<CapturedSample> CaptureSink::samples() {
    std::lock_guard<std::mutex> guard(mutex_);
    return samples_;
}

std::vector<CaptureEvent> CaptureSink::events() {
    std::lock_guard<std::mutex> guard(mutex_);
    return events_;
}

size_t CaptureSink::sampleCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return samples_.size();
}

size_t CaptureSink::timedSampleCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    size_t timed = 0;
    // Counts samples whose GetTime succeeded, whether or not they had a stop time.
    for (const CapturedSample& s : samples_) timed += s.hasStart ? 1 : 0;
    return timed;
}

size_t CaptureSink::refusedCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return refused_;
}

size_t CaptureSink::endOfStreamCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return eos_;
}

size_t CaptureSink::heldBufferCount() {
    std::lock_guard<std::mutex> guard(mutex_);
    return held_.size();
}

bool CaptureSink::waitForSamples(size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    // False if fewer than count samples have arrived when the timeout ends; a count of 0 returns
    // true at once.
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return samples_.size() >= count; });
}

bool CaptureSink::waitForEndOfStream(DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return eos_ > 0; });
}

bool CaptureSink::waitForBlockedReceive(DWORD timeoutMs) {
    std::unique_lock<std::mutex> guard(mutex_);
    return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return blocked_; });
}

void CaptureSink::clear() {
    // Clears recordings and counters only; settings, held buffers, the EndFlush count and the
    // refusal result stay as they are.
    std::lock_guard<std::mutex> guard(mutex_);
    samples_.clear();
    events_.clear();
    refused_ = 0;
    eos_ = 0;
}
