#include "platform/mpeg2_splitter/core/read_window.h"

#include <cstring>

namespace splitter {

// A refill comes with fewer than refillBelow bytes left, so they and one
// read always fit. new[] without () leaves the bytes uninitialised.
ReadWindow::ReadWindow(size_t readBytes, size_t refillBelow)
    : readBytes_(readBytes),
      refillBelow_(refillBelow),
      capacity_(readBytes + refillBelow),
      buffer_(new uint8_t[readBytes + refillBelow]) {}

void ReadWindow::refill(const ReadAt& read, uint64_t& position) {
    if (atEnd_) return;
    const size_t kept = size();
    // A caller may refill with more left than refillBelow: read what fits.
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, kept);
        begin_ = 0;
        end_ = kept;
    }
    const size_t room = capacity_ - end_;
    const size_t want = readBytes_ < room ? readBytes_ : room;
    if (want == 0) return;
    size_t got = read(position, buffer_.get() + end_, want);
    if (got > want) got = want;
    end_ += got;
    position += got;
    atEnd_ = got == 0;
}

}  // namespace splitter
