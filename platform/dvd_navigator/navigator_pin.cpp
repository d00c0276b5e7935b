#include "platform/dvd_navigator/navigator_pin.h"

#include <cstring>

#include "platform/dvd_navigator/navigator_filter.h"

namespace {
// Enough for several seconds of a DVD's packs, so that the reader runs ahead
// of a renderer that holds one pin while the others still fill.
constexpr size_t kQueueLimit = 4096;
constexpr long kBuffers = 16;
}  // namespace

NavigatorPin::NavigatorPin(DvdNavigator* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const GUID& subtype)
    : CBaseOutputPin(NAME("DVD Navigator pin"), filter, lock, phr, name), subtype_(subtype) {}

NavigatorPin::~NavigatorPin() {
    std::unique_lock<std::mutex> hold(mutex_);
    running_ = false;
    changed_.notify_all();
    hold.unlock();
    if (thread_.joinable()) thread_.join();
}

HRESULT NavigatorPin::CheckMediaType(const CMediaType* type) {
    if (type->majortype != MEDIATYPE_DVD_ENCRYPTED_PACK || type->subtype != subtype_) return E_INVALIDARG;
    return S_OK;
}

HRESULT NavigatorPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_DVD_ENCRYPTED_PACK);
    type->SetSubtype(&subtype_);
    type->SetSampleSize(2048);
    if (!format_.empty()) {
        type->SetFormatType(&formatType_);
        type->SetFormat(format_.data(), ULONG(format_.size()));
    }
    type->SetTemporalCompression(FALSE);
    return S_OK;
}

HRESULT NavigatorPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (request->cBuffers < kBuffers) request->cBuffers = kBuffers;
    if (request->cbBuffer < 2048) request->cbBuffer = 2048;
    if (request->cbAlign < 1) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer >= 2048 ? S_OK : E_FAIL;
}

HRESULT NavigatorPin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!running_) {
        if (thread_.joinable()) thread_.join();
        queue_.clear();
        running_ = true;
        thread_ = std::thread([this] { run(); });
    }
    return S_OK;
}

HRESULT NavigatorPin::Inactive() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        running_ = false;
        queue_.clear();
        ++epoch_;
        changed_.notify_all();
    }
    // Decommitting the allocator releases a thread waiting for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (thread_.joinable()) thread_.join();
    return hr;
}

bool NavigatorPin::push(const uint8_t* pack, bool hasTime, REFERENCE_TIME start, bool discontinuity) {
    if (!IsConnected()) return false;
    std::unique_lock<std::mutex> hold(mutex_);
    uint32_t epoch = epoch_;
    changed_.wait(hold, [&] { return !running_ || epoch != epoch_ || queue_.size() < kQueueLimit; });
    if (!running_ || epoch != epoch_) return false;
    Item item;
    item.kind = Item::Pack;
    item.bytes.assign(pack, pack + 2048);
    item.hasTime = hasTime;
    item.start = start;
    item.discontinuity = discontinuity;
    item.epoch = epoch_;
    queue_.push_back(std::move(item));
    changed_.notify_all();
    return true;
}

void NavigatorPin::pushNewSegment() {
    if (!IsConnected()) return;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!running_) return;
    Item item;
    item.kind = Item::NewSegment;
    item.epoch = epoch_;
    queue_.push_back(std::move(item));
    changed_.notify_all();
}

void NavigatorPin::pushEndOfStream() {
    if (!IsConnected()) return;
    std::lock_guard<std::mutex> hold(mutex_);
    if (!running_) return;
    Item item;
    item.kind = Item::EndOfStream;
    item.epoch = epoch_;
    queue_.push_back(std::move(item));
    changed_.notify_all();
}

void NavigatorPin::flush() {
    if (!IsConnected()) return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.clear();
        ++epoch_;
        changed_.notify_all();
    }
    DeliverBeginFlush();
    // The streaming thread lets go of what it held once downstream flushes.
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_for(hold, std::chrono::seconds(2), [&] { return !busy_; });
    hold.unlock();
    DeliverEndFlush();
}

void NavigatorPin::setFormat(const GUID& formatType, const void* format, size_t size) {
    formatType_ = formatType;
    const auto* bytes = static_cast<const uint8_t*>(format);
    format_.assign(bytes, bytes + size);
}

void NavigatorPin::release() {
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.clear();
    ++epoch_;
    changed_.notify_all();
}

bool NavigatorPin::idle() {
    std::lock_guard<std::mutex> hold(mutex_);
    return queue_.empty() && !busy_;
}

IKsPropertySet* NavigatorPin::downstreamProperties() {
    IPin* peer = GetConnected();
    if (!peer) return nullptr;
    IKsPropertySet* set = nullptr;
    if (FAILED(peer->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&set)))) return nullptr;
    return set;
}

HRESULT NavigatorPin::deliverPack(const Item& item) {
    IMediaSample* sample = nullptr;
    HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr) || !sample) return hr;
    {
        // A flush while waiting for the buffer dropped this pack: delivered
        // after the flush it would reach the new place with an old time.
        std::lock_guard<std::mutex> hold(mutex_);
        if (item.epoch != epoch_) {
            sample->Release();
            return S_FALSE;
        }
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (data && sample->GetSize() >= 2048) {
        std::memcpy(data, item.bytes.data(), 2048);
        sample->SetActualDataLength(2048);
        if (item.hasTime) {
            REFERENCE_TIME start = item.start, stop = item.start + 1;
            sample->SetTime(&start, &stop);
        } else {
            sample->SetTime(nullptr, nullptr);
        }
        sample->SetSyncPoint(item.hasTime);
        sample->SetDiscontinuity(item.discontinuity);
        hr = Deliver(sample);
    }
    sample->Release();
    return hr;
}

void NavigatorPin::run() {
    for (;;) {
        Item item;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            busy_ = false;
            changed_.notify_all();
            changed_.wait(hold, [&] { return !running_ || !queue_.empty(); });
            if (!running_) return;
            item = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            changed_.notify_all();
        }
        switch (item.kind) {
            case Item::Pack: deliverPack(item); break;
            case Item::NewSegment: DeliverNewSegment(0, MAXLONGLONG, 1.0); break;
            case Item::EndOfStream: DeliverEndOfStream(); break;
        }
    }
}
