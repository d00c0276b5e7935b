// The bytes of the file a pin walks: read in large pieces into one buffer
// allocated once and never cleared (the reads fill it), the unread rest
// moved to the front before each refill.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/mpeg2_splitter/core/program_stream.h"

namespace splitter {

class ReadWindow {
public:
    // Refills read `readBytes` at a time once fewer than `refillBelow` bytes
    // are left unread.
    ReadWindow(size_t readBytes, size_t refillBelow);

    // The unread bytes.
    const uint8_t* data() const { return buffer_.get() + begin_; }
    size_t size() const { return end_ - begin_; }
    // At most size().
    void consume(size_t count) { begin_ += count < size() ? count : size(); }

    bool atEnd() const { return atEnd_; }
    bool wantsRefill() const { return !atEnd_ && size() < refillBelow_; }
    // One read at `position`, which moves on by what came; a read that
    // brings nothing marks the end.
    void refill(const ReadAt& read, uint64_t& position);

private:
    const size_t readBytes_;
    const size_t refillBelow_;
    const size_t capacity_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
};

}  // namespace splitter
