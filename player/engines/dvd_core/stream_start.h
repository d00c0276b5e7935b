// The reference time at which the DVD graph's stream time 0 falls, kept by
// the engine across run and pause. Wine's graph, left to itself, starts the
// stream 200 ms after Run; a menu that was cued while paused answered its
// first key only once the clock got there. The engine starts it a margin
// from now instead: enough for the paused renderers to be running when the
// picture they hold falls due.
#pragma once

#include <cstdint>

namespace dvdcore {

// 100 ns units, as REFERENCE_TIME.
constexpr int64_t kRunMargin = 20 * 10000;

class StreamStart {
public:
    // The start to hand the graph's filters for a run asked at now: the
    // stream goes on from where it was paused, a margin later.
    int64_t run(int64_t now);
    // Paused at now: the stream time reached is where the next run goes on.
    void pause(int64_t now);
    // Stopped: the next run starts the stream from 0.
    void stop();

private:
    int64_t start_ = 0;
    int64_t reached_ = 0;  // the stream time at the last pause
    bool running_ = false;
};

}  // namespace dvdcore
