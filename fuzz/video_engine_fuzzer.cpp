// Fuzz target: the video engine fed as the filter feeds it. The first bytes
// of the input seed the schedule (chunk sizes, times, resets, still-timer
// passes, CPU level, user-data handling); the rest is the stream.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_schedule.h"
#include "fuzz/video_road.h"
#include "video/engine/bitstream_ring.h"
#include "video/engine/test_hooks.h"
#include "video/engine/video_decoder.h"

namespace {

// As large as the closed-caption output's delivery buffers.
uint8_t userData[131072];
bool consumeUserData = true;

int onUserData() {
    if (!consumeUserData) return 0;
    mpeg2::copyUserData(userData, sizeof userData);
    return 1;
}

// Reads every byte the filter's converters would read from a frame.
volatile uint32_t sink;
void touchFrame(const fuzzing::DecodedFrame& f) {
    uint32_t sum = 0;
    const int w = f.codedWidth, h = f.codedHeight;
    for (int y = 0; y < h; y += 1)
        for (int x = 0; x < w; x += 8) sum += f.planes[0][y * w + x] + f.planes[0][y * w + w - 1];
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y) sum += f.planes[p][y * (w / 2)] + f.planes[p][y * (w / 2) + w / 2 - 1];
    sink = sink + sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Schedule schedule(data, size);
    const size_t skip = size < fuzzing::kScheduleBytes ? size : fuzzing::kScheduleBytes;
    const uint8_t* stream = data + skip;
    size_t left = size - skip;

    mpeg2::resetEngineForTesting();
    mpeg2::initDecoder();
    mpeg2::forceCpuLevelForTesting(schedule.flags() & 3);
    consumeUserData = (schedule.flags() & 8) == 0;
    if (schedule.flags() & 4) mpeg2::setUserDataCallback(onUserData);
    // Half the inputs start with the ring nearly used up, as it stands after
    // half a megabyte of stream, so appends and reads run across its end.
    if (schedule.oneIn(2)) mpeg2::bitstreamRing.readPosition = (mpeg2::kRingBytes - schedule.range(1, 65536)) * 8;

    fuzzing::VideoRoad road(touchFrame);
    long long time = 0;
    while (left > 0) {
        const uint32_t n = schedule.length(left < 65536 ? uint32_t(left) : 65536);
        const bool stamped = !schedule.oneIn(4);
        time += schedule.oneIn(16) ? -int64_t(schedule.range(0, 4000000)) : int64_t(schedule.range(0, 800000));
        road.receive(stream, n, stamped ? &time : nullptr);
        stream += n;
        left -= n;
        if (schedule.oneIn(48)) road.softReset();
        if (schedule.oneIn(96)) road.fullReset();
        if (schedule.oneIn(24)) road.stillTimer();
    }
    road.endOfStream();
    mpeg2::closeDecoder();
    return 0;
}
