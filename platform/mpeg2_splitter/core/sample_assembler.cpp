/*
 * Each payload is copied into a buffer taken from the sink. The held buffer is sent on by flush
 * when a stamped payload comes, when the join limit would be passed, or when it is full. abandon
 * gives the held buffer back to the sink with drop.
 */
#include "platform/mpeg2_splitter/core/sample_assembler.h"

#include <algorithm>
#include <cstring>

namespace splitter {

bool SampleAssembler::add(const uint8_t* payload, size_t length, bool hasTime, int64_t time) {
    // Flushing before a stamped payload keeps each buffer's time that of its first payload.
    if (holding_ && (hasTime || filled_ + length > joinLimit_) && !flush()) return false;
    while (length > 0) {
        if (!holding_) {
            if (!sink_.take(data_, capacity_)) return false;
            holding_ = true;
            if (capacity_ == 0) {
                abandon();
                return false;
            }
            filled_ = 0;
            hasTime_ = hasTime;
            time_ = hasTime ? time : 0;
            hasTime = false;  // the rest of a split payload is unstamped
        } else if (filled_ == capacity_) {
            if (!flush()) return false;
            continue;
        }
        const size_t piece = std::min(length, capacity_ - filled_);
        std::memcpy(data_ + filled_, payload, piece);
        filled_ += piece;
        payload += piece;
        length -= piece;
    }
    return true;
}

bool SampleAssembler::flush() {
    if (!holding_) return true;
    holding_ = false;
    // first_ is cleared before send, so only the first send is marked, even when the sink refuses
    // it.
    const bool first = first_;
    first_ = false;
    return sink_.send(filled_, hasTime_, time_, first);
}

void SampleAssembler::abandon() {
    if (!holding_) return;
    holding_ = false;
    sink_.drop();
}

}  // namespace splitter
