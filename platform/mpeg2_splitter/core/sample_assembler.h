// Payloads of one stream into delivery buffers, copied once: straight from
// the bytes read into the buffer that goes downstream.
//
// A payload without a time stamp joins the buffer before it (a sample per
// 2 KB pack costs more in the graph than the decoding of it); a stamped
// payload, or one that would take the buffer past the join limit, starts a
// new buffer. A payload larger than a buffer goes on in further buffers,
// unstamped. The first buffer sent after construction is marked as the
// discontinuity.
#pragma once

#include <cstddef>
#include <cstdint>

namespace splitter {

// Where the buffers come from and go: the pin's allocator and its queue.
class BufferSink {
public:
    virtual ~BufferSink() = default;
    // A buffer to fill, at least one byte; false to stop the stream.
    virtual bool take(uint8_t*& data, size_t& capacity) = 0;
    // The buffer taken last, filled with `length` bytes; false to stop.
    virtual bool send(size_t length, bool hasTime, int64_t time, bool discontinuity) = 0;
    // The buffer taken last goes back unsent.
    virtual void drop() = 0;
};

class SampleAssembler {
public:
    SampleAssembler(BufferSink& sink, size_t joinLimit) : sink_(sink), joinLimit_(joinLimit) {}
    ~SampleAssembler() { abandon(); }
    SampleAssembler(const SampleAssembler&) = delete;
    SampleAssembler& operator=(const SampleAssembler&) = delete;

    // False once the sink has stopped the stream.
    bool add(const uint8_t* payload, size_t length, bool hasTime, int64_t time);
    // Sends the buffer being filled, if any.
    bool flush();
    // Gives the buffer being filled back unsent (a stop).
    void abandon();

private:
    BufferSink& sink_;
    const size_t joinLimit_;
    bool holding_ = false;
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    size_t filled_ = 0;
    bool hasTime_ = false;
    int64_t time_ = 0;
    bool first_ = true;
};

}  // namespace splitter
