// One output pin of the navigator ("Video", "AC3" or "SubPicture"): a queue
// of 2,048-byte packs and stream commands filled by the navigator's reader,
// emptied by the pin's own streaming thread (a single thread pushing
// several pins stalls at the renderers' clock).
#pragma once

#include <windows.h>
#include <dshow.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "dshow/base_output_pin.h"

class DvdNavigator;

class NavigatorPin : public CBaseOutputPin {
public:
    NavigatorPin(DvdNavigator* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name, const GUID& subtype);
    ~NavigatorPin() override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

    // Reader side. push blocks while the queue is full, until there is room,
    // the pin is flushed or it stops; false when the pack was not queued.
    bool push(const uint8_t* pack, bool hasTime, REFERENCE_TIME start, bool discontinuity);
    void pushNewSegment();
    void pushEndOfStream();
    // Lets the streaming thread take what is queued now (a push wakes it
    // only once several packs wait).
    void wake();
    // Drops what is queued and passes a flush downstream (from the reader's
    // thread, so that a streaming thread blocked downstream is let go).
    void flush();
    // Lets a reader blocked in push go (stopping), without a flush downstream.
    void release();
    // True once the queue is empty and nothing is being delivered.
    bool idle();
    // Waits (bounded) until what is queued has been delivered.
    bool waitIdle(std::chrono::milliseconds bound);
    // The format block the pin offers with its type (the disc's picture or
    // sound), set before connection.
    void setFormat(const GUID& formatType, const void* format, size_t size);
    // The connected pin's IKsPropertySet (with a reference), or null.
    IKsPropertySet* downstreamProperties();

private:
    struct Item {
        enum Kind { Pack, NewSegment, EndOfStream } kind = Pack;
        std::vector<uint8_t> bytes;
        bool hasTime = false;
        bool discontinuity = false;
        REFERENCE_TIME start = 0;
        uint32_t epoch = 0;
    };
    void run();
    HRESULT deliverPack(const Item& item);

    // Wakes whoever the flags say waits; called with the lock held.
    void wakeAll();

    GUID subtype_;
    GUID formatType_ = GUID_NULL;
    std::vector<uint8_t> format_;
    // Under Wine every wake of a waiting thread is a round trip to the
    // server: each side signals the other only when the other waits, the
    // streaming thread takes the queue in batches, and a reader held by a
    // full queue is let go once a batch has made room.
    std::mutex mutex_;
    std::condition_variable itemsQueued_;  // the streaming thread waits
    std::condition_variable roomMade_;     // the reader waits, the queue full
    std::condition_variable wentIdle_;     // a flush waits for the delivery
    std::deque<Item> queue_;
    std::thread thread_;
    bool running_ = false;
    bool busy_ = false;
    bool streamerWaits_ = false;
    bool readerWaits_ = false;
    int idleWaiters_ = 0;
    // Written under the lock; read without it by the streaming thread before
    // each delivery, so that a flush drops the rest of a batch.
    std::atomic<uint32_t> epoch_{0};
};
