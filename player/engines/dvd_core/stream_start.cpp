#include "stream_start.h"

namespace dvdcore {

int64_t StreamStart::run(int64_t now) {
    start_ = now + kRunMargin - reached_;
    running_ = true;
    return start_;
}

void StreamStart::pause(int64_t now) {
    // A pause before the stream began (within the margin) keeps a negative
    // time: the next run still starts at the first picture.
    if (running_) reached_ = now - start_;
    running_ = false;
}

void StreamStart::stop() {
    reached_ = 0;
    running_ = false;
}

}  // namespace dvdcore
