// A bounded hand-over between an output pin's two threads: the streaming
// thread fills samples and puts them in, the delivery thread takes them out
// in the same order and passes them downstream, so that reading and parsing
// overlap the downstream filter's work.
//
// put waits while the queue is full, take while it is empty. Given a nap, a
// putter facing a full queue first naps and looks again, a few times, before
// it sleeps until the taker wakes it: under Wine each wake of another thread
// is a round trip through its server on the waking thread, and the taker is
// the thread whose time counts; a taker held up for longer (a paused graph)
// still has a putter that sleeps, not one that polls. finish marks the end of
// the stream: the taker gets every item put before it, then End.
// close ends the run at once (a stop, a flush, a failed delivery): putters
// and takers wake, put refuses its item from then on (the caller still owns
// it), take answers Closed, and close hands back what was queued for the
// caller to release. reset opens an empty queue for the next run, after a
// close and once the run's threads are gone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace dshowcore {

template <class T>
class DeliveryQueue {
public:
    // At least one item fits. `nap` is called without the queue's lock held
    // and returns after a short while (a millisecond or so).
    explicit DeliveryQueue(size_t capacity, std::function<void()> nap = {})
        : ring_(capacity > 0 ? capacity : 1), nap_(std::move(nap)) {}
    DeliveryQueue(const DeliveryQueue&) = delete;
    DeliveryQueue& operator=(const DeliveryQueue&) = delete;

    // False when the queue is closed or finished: the item stays the caller's.
    bool put(T item) {
        std::unique_lock<std::mutex> guard(mutex_);
        for (int naps = 0; nap_ && naps < kNaps && count_ == ring_.size() && !closed_ && !finished_; ++naps) {
            guard.unlock();
            nap_();
            guard.lock();
        }
        if (count_ == ring_.size() && !closed_ && !finished_) {
            putterWaits_ = true;
            roomMade_.wait(guard, [this] { return closed_ || finished_ || count_ < ring_.size(); });
            putterWaits_ = false;
        }
        if (closed_ || finished_) return false;
        ring_[(head_ + count_) % ring_.size()] = item;
        ++count_;
        if (takerWaits_) itemPut_.notify_one();
        return true;
    }

    void finish() {
        std::lock_guard<std::mutex> guard(mutex_);
        finished_ = true;
        itemPut_.notify_all();
        roomMade_.notify_all();
    }

    enum class Taken { Item, End, Closed };

    Taken take(T& item) {
        std::unique_lock<std::mutex> guard(mutex_);
        if (count_ == 0 && !closed_ && !finished_) {
            takerWaits_ = true;
            itemPut_.wait(guard, [this] { return closed_ || finished_ || count_ > 0; });
            takerWaits_ = false;
        }
        if (closed_) return Taken::Closed;
        if (count_ == 0) return Taken::End;
        item = ring_[head_];
        head_ = (head_ + 1) % ring_.size();
        --count_;
        if (putterWaits_) roomMade_.notify_one();
        return Taken::Item;
    }

    // What was queued, oldest first; empty when closed already.
    std::vector<T> close() {
        std::vector<T> dropped;
        std::lock_guard<std::mutex> guard(mutex_);
        closed_ = true;
        dropped.reserve(count_);
        for (; count_ > 0; --count_, head_ = (head_ + 1) % ring_.size()) dropped.push_back(ring_[head_]);
        roomMade_.notify_all();
        itemPut_.notify_all();
        return dropped;
    }

    void reset() {
        std::lock_guard<std::mutex> guard(mutex_);
        head_ = count_ = 0;
        closed_ = finished_ = false;
    }

    size_t size() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return count_;
    }
    size_t capacity() const { return ring_.size(); }
    bool closed() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return closed_;
    }

private:
    static constexpr int kNaps = 4;
    mutable std::mutex mutex_;
    std::condition_variable roomMade_;  // a putter waits, the queue full
    std::condition_variable itemPut_;   // the taker waits, the queue empty
    std::vector<T> ring_;
    const std::function<void()> nap_;
    size_t head_ = 0;
    size_t count_ = 0;
    bool finished_ = false;
    bool closed_ = false;
    bool putterWaits_ = false;
    bool takerWaits_ = false;
};

}  // namespace dshowcore
