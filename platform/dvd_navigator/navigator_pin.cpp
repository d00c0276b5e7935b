/*
 * Each output pin keeps a queue that the filter's reader fills with packs, new segments and ends
 * of stream through push, pushNewSegment and pushEndOfStream. A streaming thread of the pin's own,
 * started in Active and joined in Inactive or the destructor, takes batches and delivers them
 * downstream. flush, release and Inactive clear the queue and raise epoch_, so items taken before
 * then are skipped and a push waiting for room gives up. busy_, idleWaiters_ and wentIdle_ let
 * flush and waitIdle wait until a batch in delivery is done, and the readerWaits_ and
 * streamerWaits_ flags ensure each side is notified only when the other is waiting.
 */
#include "platform/dvd_navigator/navigator_pin.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/dvd_navigator/navigator_filter.h"

namespace {
// Enough for several seconds of a DVD's packs, so that the reader runs ahead
// of a renderer that holds one pin while the others still fill.
constexpr size_t kQueueLimit = 4096;
// What the streaming thread takes at a time (and so the room a full queue
// gets before its reader is woken).
constexpr size_t kBatch = 64;
// A waiting streaming thread is woken once this many packs wait (or an end,
// a new segment, or the reader itself is about to wait: wake()), and looks
// by itself after kLookAfter at the latest.
constexpr size_t kWakeAt = 32;
constexpr auto kLookAfter = std::chrono::milliseconds(20);
// The fewest allocator buffers the pin asks for.
constexpr long kBuffers = 16;
}  // namespace

NavigatorPin::NavigatorPin(DvdNavigator* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const GUID& subtype)
    : CBaseOutputPin(NAME("DVD Navigator pin"), filter, lock, phr, name), subtype_(subtype) {}

// running_ is cleared and every wait is woken so the streaming thread returns. The lock is let go
// before the join because that thread needs mutex_ to see the change.
NavigatorPin::~NavigatorPin() {
    std::unique_lock<std::mutex> hold(mutex_);
    running_ = false;
    wakeAll();
    hold.unlock();
    if (thread_.joinable()) thread_.join();
}

HRESULT NavigatorPin::CheckMediaType(const CMediaType* type) {
    // Only the major type and this pin's subtype are checked; the format block is not.
    if (type->majortype != MEDIATYPE_DVD_ENCRYPTED_PACK || type->subtype != subtype_) return E_INVALIDARG;
    return S_OK;
}

// A single type is offered, at position 0, with 2048-byte samples (one pack each). A format block
// is attached only after setFormat has been given one.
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

// The request is raised to at least 16 buffers of 2048 bytes, so a request for 4 buffers of 0
// bytes becomes 16 of 2048. The call fails when the allocator grants smaller buffers, because
// deliverPack copies whole packs.
HRESULT NavigatorPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (request->cBuffers < kBuffers) request->cBuffers = kBuffers;
    if (request->cbBuffer < 2048) request->cbBuffer = 2048;
    if (request->cbAlign < 1) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(request, &actual);
    if (FAILED(hr)) return hr;
    return actual.cbBuffer >= 2048 ? S_OK : E_FAIL;
}

// A thread left from an earlier run, with running_ false, is joined before a new one starts. The
// queue is cleared so packs from before the stop are not delivered.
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

// Raising the epoch makes items in a batch already taken be skipped, and makes a push that is
// waiting for room return false.
HRESULT NavigatorPin::Inactive() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        running_ = false;
        queue_.clear();
        ++epoch_;
        wakeAll();
    }
    // Decommitting the allocator releases a thread waiting for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    if (thread_.joinable()) thread_.join();
    return hr;
}

void NavigatorPin::wakeAll() {
    itemsQueued_.notify_all();
    roomMade_.notify_all();
    wentIdle_.notify_all();
}

// Returns false when the pin is unconnected or stopped, or when a flush or release raised the
// epoch while it waited. It blocks while 4096 items are queued, and readerWaits_ asks the
// streaming thread to notify after it takes a batch.
bool NavigatorPin::push(const uint8_t* pack, bool hasTime, REFERENCE_TIME start, bool discontinuity) {
    if (!IsConnected()) return false;
    std::unique_lock<std::mutex> hold(mutex_);
    const uint32_t epoch = epoch_;
    while (running_ && epoch == epoch_ && queue_.size() >= kQueueLimit) {
        readerWaits_ = true;
        roomMade_.wait(hold);
    }
    if (!running_ || epoch != epoch_) return false;
    Item item;
    item.kind = Item::Pack;
    item.bytes.assign(pack, pack + 2048);
    item.hasTime = hasTime;
    item.start = start;
    item.discontinuity = discontinuity;
    item.epoch = epoch;
    queue_.push_back(std::move(item));
    // While the streamer waits, the 1st to 31st packs do not notify it and the 32nd does; clearing
    // the flag keeps later pushes from notifying again. Fewer packs are found by the streamer's
    // own look after 20 ms.
    const bool wake = streamerWaits_ && queue_.size() >= kWakeAt;
    if (wake) streamerWaits_ = false;
    hold.unlock();
    if (wake) itemsQueued_.notify_one();
    return true;
}

// This hands over a queue shorter than kWakeAt at once. It does nothing when the queue is empty or
// the streamer is busy.
void NavigatorPin::wake() {
    std::unique_lock<std::mutex> hold(mutex_);
    const bool wake = streamerWaits_ && !queue_.empty();
    if (wake) streamerWaits_ = false;
    hold.unlock();
    if (wake) itemsQueued_.notify_one();
}

// The new segment is queued in order with the packs and, unlike a pack, wakes a waiting streamer
// at once.
void NavigatorPin::pushNewSegment() {
    if (!IsConnected()) return;
    std::unique_lock<std::mutex> hold(mutex_);
    if (!running_) return;
    Item item;
    item.kind = Item::NewSegment;
    item.epoch = epoch_;
    queue_.push_back(std::move(item));
    const bool wake = streamerWaits_;
    streamerWaits_ = false;
    hold.unlock();
    if (wake) itemsQueued_.notify_one();
}

void NavigatorPin::pushEndOfStream() {
    if (!IsConnected()) return;
    std::unique_lock<std::mutex> hold(mutex_);
    if (!running_) return;
    Item item;
    item.kind = Item::EndOfStream;
    item.epoch = epoch_;
    queue_.push_back(std::move(item));
    const bool wake = streamerWaits_;
    streamerWaits_ = false;
    hold.unlock();
    if (wake) itemsQueued_.notify_one();
}

// After the queue is dropped, BeginFlush downstream frees a streaming thread that is blocked in
// Deliver or GetDeliveryBuffer. Waiting up to 2 seconds for busy_ to clear keeps samples of the
// old place from arriving after EndFlush; on timeout the flush ends anyway.
void NavigatorPin::flush() {
    if (!IsConnected()) return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        queue_.clear();
        ++epoch_;
        wakeAll();
    }
    DeliverBeginFlush();
    // The streaming thread lets go of what it held once downstream flushes.
    std::unique_lock<std::mutex> hold(mutex_);
    ++idleWaiters_;
    wentIdle_.wait_for(hold, std::chrono::seconds(2), [&] { return !busy_; });
    --idleWaiters_;
    hold.unlock();
    DeliverEndFlush();
}

void NavigatorPin::setFormat(const GUID& formatType, const void* format, size_t size) {
    formatType_ = formatType;
    const auto* bytes = static_cast<const uint8_t*>(format);
    format_.assign(bytes, bytes + size);
}

// Drops what is queued and frees a blocked push, without flushing downstream.
void NavigatorPin::release() {
    std::lock_guard<std::mutex> hold(mutex_);
    queue_.clear();
    ++epoch_;
    wakeAll();
}

bool NavigatorPin::idle() {
    std::lock_guard<std::mutex> hold(mutex_);
    return queue_.empty() && !busy_;
}

// The wake first keeps a short queue from sitting out the 20 ms look. The result is true also when
// the pin stopped, and false on timeout.
bool NavigatorPin::waitIdle(std::chrono::milliseconds bound) {
    wake();
    std::unique_lock<std::mutex> hold(mutex_);
    ++idleWaiters_;
    const bool done = wentIdle_.wait_for(hold, bound, [&] { return !running_ || (queue_.empty() && !busy_); });
    --idleWaiters_;
    return done;
}

// The interface returned holds the reference from QueryInterface, which the caller releases. It is
// null when unconnected or when the peer lacks the interface.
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
    // A flush while waiting for the buffer dropped this pack: delivered
    // after the flush it would reach the new place with an old time.
    if (item.epoch != epoch_) {
        sample->Release();
        return S_FALSE;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (data && sample->GetSize() >= 2048) {
        std::memcpy(data, item.bytes.data(), 2048);
        sample->SetActualDataLength(2048);
        if (item.hasTime) {
            // A pack carries only its start; the stop is one tick later. Packs without a time
            // carry none and are not sync points.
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
    std::deque<Item> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(mutex_);
            // This runs at the top of each round, after the previous batch is delivered, so idle
            // waiters see the pin's real state.
            busy_ = false;
            if (idleWaiters_) wentIdle_.notify_all();
            // Whoever wakes this thread clears the flag; packs found on
            // looking by itself are taken too.
            while (running_ && (queue_.empty() || streamerWaits_)) {
                streamerWaits_ = true;
                // A spurious wake leaves streamerWaits_ set and loops. A timeout with packs queued
                // takes them; for example, 5 packs that nobody announced go out after 20 ms.
                if (itemsQueued_.wait_for(hold, kLookAfter) == std::cv_status::timeout && !queue_.empty()) break;
            }
            streamerWaits_ = false;
            if (!running_) return;
            // At most 64 items are moved out under the lock, and they are delivered outside it so
            // a slow downstream never blocks push or flush.
            const size_t take = std::min(queue_.size(), kBatch);
            std::move(queue_.begin(), queue_.begin() + take, std::back_inserter(batch));
            queue_.erase(queue_.begin(), queue_.begin() + take);
            busy_ = true;
            // Taking the batch made room, so a push blocked on the limit may go on.
            if (readerWaits_) {
                readerWaits_ = false;
                roomMade_.notify_all();
            }
        }
        for (const Item& item : batch) {
            if (item.epoch != epoch_) continue;  // flushed or stopped since it was taken
            switch (item.kind) {
                case Item::Pack: deliverPack(item); break;
                // Every new segment starts at 0, runs to the end and plays at rate 1.0.
                case Item::NewSegment: DeliverNewSegment(0, MAXLONGLONG, 1.0); break;
                case Item::EndOfStream: DeliverEndOfStream(); break;
            }
        }
        batch.clear();
    }
}
