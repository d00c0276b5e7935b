// Which filter instance may reset, close and stream a process-wide decoding
// engine: one at a time. A stopped owner gives way to a newer instance (a
// player's old graph can linger, stopped, after it has moved on to a new
// one); a streaming owner never does, so a graph being built beside a
// playing one cannot reset the engine under it.
#pragma once

#include <mutex>

class EngineOwner {
public:
    // True when owner holds the engine afterwards.
    bool claim(const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!owner) return false;
        if (owner_ && owner_ != owner && streaming_) return false;
        if (owner_ != owner) streaming_ = false;
        owner_ = owner;
        return true;
    }
    void release(const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owner_ != owner) return;
        owner_ = nullptr;
        streaming_ = false;
    }
    bool ownedBy(const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        return owner && owner_ == owner;
    }
    // False when owner has given the engine up to a newer instance.
    bool startStreaming(const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!owner || owner_ != owner) return false;
        streaming_ = true;
        return true;
    }
    void stopStreaming(const void* owner) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (owner_ == owner) streaming_ = false;
    }

private:
    std::mutex mutex_;
    const void* owner_ = nullptr;
    bool streaming_ = false;
};
