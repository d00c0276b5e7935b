/*
 * Implements a test source filter that pushes a fixed list of samples from its own worker thread
 * through one output pin, which also answers IMediaSeeking in media time. Activating the pin
 * starts the thread, and deactivating it decommits the allocator and then joins the thread; a seek
 * while streaming flushes downstream, restarts the thread and shifts sample times by the new
 * position. The thread waits on a delivery limit, runs scheduled flush, new segment and end of
 * stream commands before the matching sample index, and logs every Deliver result. mutex_ and
 * changed_ guard the counters and flags that tests read or wait for.
 */
#include "push_source.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

PushSourcePin::PushSourcePin(PushSource* filter, HRESULT* phr)
    : CBaseOutputPin(NAME("Push source pin"), filter, filter->m_pLock, phr, L"Output"), source_(filter) {}

PushSourcePin::~PushSourcePin() = default;

STDMETHODIMP PushSourcePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

// Only the one configured type connects; GetMediaType offers it at position 0 and nothing after.
HRESULT PushSourcePin::CheckMediaType(const CMediaType* type) { return *type == source_->mediaType() ? S_OK : S_FALSE; }

HRESULT PushSourcePin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    return type->Set(source_->mediaType());
}

HRESULT PushSourcePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // Buffers are at least as many as the source asks and as large as its largest sample, with a
    // floor of 1 byte when there are no samples; samples of 10 and 300 bytes against a request of
    // 200 give 300.
    request->cBuffers = std::max<long>(request->cBuffers, source_->bufferCount());
    request->cbBuffer =
        std::max<long>(request->cbBuffer, static_cast<long>(std::max<size_t>(source_->largestSample(), 1)));
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than asked; a smaller buffer fails the connection, while fewer
    // buffers are accepted.
    return granted.cbBuffer >= request->cbBuffer ? S_OK : E_FAIL;
}

HRESULT PushSourcePin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    return source_->startThread();
}

HRESULT PushSourcePin::Inactive() {
    // Decommitting first releases a thread that waits for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    source_->stopThread();
    return hr;
}

STDMETHODIMP PushSourcePin::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    *capabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                    AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetStopPos;
    return S_OK;
}

STDMETHODIMP PushSourcePin::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    DWORD ours = 0;
    GetCapabilities(&ours);
    DWORD asked = *capabilities;
    *capabilities &= ours;
    if (*capabilities == asked) return S_OK;
    // S_OK when every asked bit is supported, S_FALSE when only some are, E_FAIL when none are;
    // the supported subset is written back.
    return *capabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP PushSourcePin::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP PushSourcePin::QueryPreferredFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

STDMETHODIMP PushSourcePin::IsUsingTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP PushSourcePin::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP PushSourcePin::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    *duration = source_->duration();
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetStopPosition(LONGLONG* stop) { return GetDuration(stop); }

STDMETHODIMP PushSourcePin::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    *current = source_->position();
    return S_OK;
}

STDMETHODIMP PushSourcePin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                              const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    // A null format is taken as media time, the only format, so conversion copies the value.
    bool targetOk = !targetFormat || *targetFormat == TIME_FORMAT_MEDIA_TIME;
    bool sourceOk = !sourceFormat || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
    if (!targetOk || !sourceOk) return E_INVALIDARG;
    *target = source;
    return S_OK;
}

STDMETHODIMP PushSourcePin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) {
    // Only the current position is used; stop arguments are ignored. Relative positioning adds to
    // the current position: 20000000 plus 10000000 seeks to 30000000.
    DWORD how = currentFlags & AM_SEEKING_PositioningBitsMask;
    if (how == AM_SEEKING_NoPositioning) return S_OK;
    if (!current) return E_POINTER;
    REFERENCE_TIME target = how == AM_SEEKING_RelativePositioning ? source_->position() + *current : *current;
    return source_->seekTo(target);
}

STDMETHODIMP PushSourcePin::GetPositions(LONGLONG* current, LONGLONG* stop) {
    if (current) *current = source_->position();
    if (stop) *stop = source_->duration();
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    if (earliest) *earliest = 0;
    if (latest) *latest = source_->duration();
    return S_OK;
}

// Only normal rate is supported.
STDMETHODIMP PushSourcePin::SetRate(double rate) { return rate == 1.0 ? S_OK : E_INVALIDARG; }

STDMETHODIMP PushSourcePin::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
}

STDMETHODIMP PushSourcePin::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}

// {C3FECD70-E65F-44DE-A8D8-F8ACC695FD7F}
static const CLSID CLSID_TestPushSource = {
    0xc3fecd70, 0xe65f, 0x44de, {0xa8, 0xd8, 0xf8, 0xac, 0xc6, 0x95, 0xfd, 0x7f}};

PushSource::PushSource(const CMediaType& type, std::vector<SourceSample> samples, HRESULT* phr)
    : CBaseFilter(NAME("Push source"), nullptr, &lock_, CLSID_TestPushSource),
      type_(type),
      samples_(std::move(samples)) {
    // A null pin is caught in create, which deletes the filter.
    pin_ = new (std::nothrow) PushSourcePin(this, phr);
}

PushSource::~PushSource() {
    // The worker is joined before the pin it delivers through is deleted.
    stopThread();
    delete pin_;
}

PushSource* PushSource::create(const CMediaType& type, std::vector<SourceSample> samples) {
    HRESULT hr = S_OK;
    auto* source = new (std::nothrow) PushSource(type, std::move(samples), &hr);
    if (!source) return nullptr;
    if (!source->pin_ || FAILED(hr)) {
        delete source;
        return nullptr;
    }
    // The filter starts with no references, so the caller gets exactly one.
    source->NonDelegatingAddRef();
    return source;
}

CBasePin* PushSource::GetPin(int index) { return index == 0 ? pin_ : nullptr; }

// Unlocked: run reads commands_ without the mutex, so commands are scheduled before the thread
// starts.
void PushSource::schedule(const ScheduledCommand& command) { commands_.push_back(command); }

// A negative limit removes the bound; otherwise the thread waits before each sample once
// deliveredThisRun_ reaches it, and changing the limit wakes it.
void PushSource::setDeliveryLimit(long limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
    changed_.notify_all();
}

// The largest stop time, or start for a sample without a stop, over timed samples only; 0 if none
// is timed.
REFERENCE_TIME PushSource::duration() const {
    REFERENCE_TIME last = 0;
    for (const SourceSample& sample : samples_) {
        if (sample.hasTime) last = std::max(last, sample.hasStop ? sample.stop : sample.start);
    }
    return last;
}

size_t PushSource::largestSample() const {
    size_t largest = 0;
    for (const SourceSample& sample : samples_) largest = std::max(largest, sample.bytes.size());
    return largest;
}

size_t PushSource::firstSampleAt(REFERENCE_TIME position) const {
    // Any position at or below 0 starts from the first sample, untimed ones included.
    if (position <= 0) return 0;
    for (size_t i = 0; i < samples_.size(); ++i) {
        // Untimed samples are skipped past; a position beyond every start gives samples_.size(),
        // so only end-of-list commands and the closing end of stream remain.
        if (samples_[i].hasTime && samples_[i].start >= position) return i;
    }
    return samples_.size();
}

HRESULT PushSource::seekTo(REFERENCE_TIME position) {
    CAutoLock lock(m_pLock);
    // While stopped or unconnected a seek only stores the position for the next start.
    bool streaming = m_State != State_Stopped && pin_->IsConnected();
    if (streaming) {
        // The flush frees a streaming thread that is blocked downstream.
        pin_->DeliverBeginFlush();
        stopThread();
        pin_->DeliverEndFlush();
    }
    // position_ changes only while no worker runs, since the worker reads it without the mutex.
    position_ = position;
    if (streaming) return startThread();
    return S_OK;
}

HRESULT PushSource::startThread() {
    // Any earlier thread is joined first; per-run state is then reset under the mutex, so the new
    // thread does not see the old stop request.
    stopThread();
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = false;
    finished_ = false;
    deliveredThisRun_ = 0;
    thread_ = std::thread([this] { run(); });
    return S_OK;
}

void PushSource::stopThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
        changed_.notify_all();
    }
    // With the flag set, the thread leaves at its next limit wait; a thread inside Deliver or
    // GetDeliveryBuffer returns only once downstream or the allocator lets go, which is why
    // Inactive decommits and seekTo flushes first.
    if (thread_.joinable()) thread_.join();
}

bool PushSource::deliverOne(const SourceSample& sample, bool discontinuity) {
    IMediaSample* buffer = nullptr;
    // A failed buffer request is logged in results_ but not counted as delivered.
    HRESULT hr = pin_->GetDeliveryBuffer(&buffer, nullptr, nullptr, 0);
    if (FAILED(hr) || !buffer) {
        std::lock_guard<std::mutex> lock(mutex_);
        results_.push_back(hr);
        return false;
    }
    BYTE* data = nullptr;
    buffer->GetPointer(&data);
    // Bytes beyond the buffer size are cut off.
    size_t length = std::min<size_t>(sample.bytes.size(), static_cast<size_t>(buffer->GetSize()));
    if (length) std::memcpy(data, sample.bytes.data(), length);
    buffer->SetActualDataLength(static_cast<long>(length));
    if (sample.hasTime) {
        // Times are shifted by the seek position: a sample at 50 after a seek to 30 goes out at
        // 20; the stop is set only when the sample has one.
        REFERENCE_TIME start = sample.start - position_;
        REFERENCE_TIME stop = sample.stop - position_;
        buffer->SetTime(&start, sample.hasStop ? &stop : nullptr);
    } else {
        buffer->SetTime(nullptr, nullptr);
    }
    buffer->SetSyncPoint(sample.syncPoint ? TRUE : FALSE);
    // The first sample of every run is marked as a discontinuity, as well as any sample that asks
    // for it.
    buffer->SetDiscontinuity(discontinuity || sample.discontinuity ? TRUE : FALSE);
    hr = pin_->Deliver(buffer);
    // The source drops its own reference after Deliver.
    buffer->Release();
    std::lock_guard<std::mutex> lock(mutex_);
    ++delivered_;
    ++deliveredThisRun_;
    // Every Deliver result is counted and logged, failures included.
    results_.push_back(hr);
    changed_.notify_all();
    // S_FALSE from downstream means: stop pushing.
    return hr == S_OK;
}

void PushSource::run() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // Each run opens with a segment from the seek position to the duration at rate 1.
    pin_->DeliverNewSegment(position_, duration(), 1.0);
    bool first = true;
    bool ended = false;
    // The loop runs one step past the last sample, so commands scheduled at the sample count still
    // run before the closing end of stream.
    for (size_t i = firstSampleAt(position_); i <= samples_.size() && !ended; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // Waits while this run's limit is reached; a stop request always ends the wait.
            changed_.wait(lock, [this] { return stopRequested_ || limit_ < 0 || deliveredThisRun_ < limit_; });
            if (stopRequested_) break;
        }
        for (const ScheduledCommand& command : commands_) {
            // All commands for this index run in the order they were scheduled; an EndOfStream
            // among them ends the run after the rest.
            if (command.beforeSample != i) continue;
            switch (command.command) {
                case Command::Flush:
                    pin_->DeliverBeginFlush();
                    pin_->DeliverEndFlush();
                    break;
                case Command::NewSegment: pin_->DeliverNewSegment(command.start, command.stop, command.rate); break;
                case Command::EndOfStream:
                    pin_->DeliverEndOfStream();
                    ended = true;
                    break;
            }
        }
        if (ended) break;
        if (i == samples_.size()) {
            if (endOfStreamAtEnd_) pin_->DeliverEndOfStream();
            break;
        }
        // The hook sees the index before a buffer is requested.
        if (beforeDeliver_) beforeDeliver_(i);
        if (!deliverOne(samples_[i], first)) {
            bool refused;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Only S_FALSE from Deliver with no stop requested counts as a refusal; failures
                // and a failed buffer request end the thread without an end of stream.
                refused = !stopRequested_ && !results_.empty() && results_.back() == S_FALSE;
            }
            // Downstream refused: end the stream the way a source does.
            if (refused) pin_->DeliverEndOfStream();
            break;
        }
        first = false;
    }
    CoUninitialize();
    std::lock_guard<std::mutex> lock(mutex_);
    // finished_ is set last, after the thread has left COM.
    finished_ = true;
    changed_.notify_all();
}

size_t PushSource::deliveredCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return delivered_;
}

std::vector<HRESULT> PushSource::deliverResults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
}

bool PushSource::waitUntilFinished(DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // False on timeout; finished_ is reset by every startThread.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished_; });
}

bool PushSource::waitForDelivered(size_t count, DWORD timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return delivered_ >= count; });
}
