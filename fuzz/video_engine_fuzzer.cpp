// Fuzz target: the video engine fed through the video filter's own streaming
// road (vfilter::ReceiveRoad). The first bytes of the input seed the schedule
// (chunk sizes, times, DVD packs, new segments, flushes, discontinuities,
// still-timer ticks, refused buffers, CPU level, user-data handling); the
// rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_schedule.h"
#include "video/engine/bitstream_ring.h"
#include "video/engine/test_hooks.h"
#include "video/engine/video_decoder.h"
#include "video/filter/core/receive_road.h"

namespace {

// As large as the closed-caption output's delivery buffers.
uint8_t userData[131072];
bool consumeUserData = true;

int onUserData() {
    if (!consumeUserData) return 0;
    mpeg2::copyUserData(userData, sizeof userData);
    return 1;
}

// The filter's side of the road: buffers that are sometimes refused, a
// clock the schedule moves, and a frame read wherever a converter reads.
class FuzzOutput : public vfilter::RoadOutput {
public:
    FuzzOutput(fuzzing::Schedule& schedule, const vfilter::ReceiveRoad*& road) : schedule_(schedule), road_(road) {}

    bool takeBuffer() override { return !schedule_.oneIn(32); }
    void deliver(const vfilter::RoadFrame& frame) override { touch(frame.planes); }
    uint32_t tickCount() override { return now; }

    uint32_t now = 0;

private:
    void touch(const mpeg2::FramePlanes planes) {
        const int w = road_->sequence().codedWidth, h = road_->sequence().codedHeight;
        uint32_t sum = 0;
        for (int y = 0; y < h; y += 1)
            for (int x = 0; x < w; x += 8) sum += planes[0][y * w + x] + planes[0][y * w + w - 1];
        for (int p = 1; p < 3; ++p)
            for (int y = 0; y < h / 2; ++y) sum += planes[p][y * (w / 2)] + planes[p][y * (w / 2) + w / 2 - 1];
        sink_ = sink_ + sum;
    }

    fuzzing::Schedule& schedule_;
    const vfilter::ReceiveRoad*& road_;
    volatile uint32_t sink_ = 0;
};

// A DVD pack around a piece of the stream: the video start code at an offset
// the schedule picks (sometimes past the searched range) and a header length
// that sometimes reaches past the pack's end.
const std::vector<uint8_t>& wrapInPack(fuzzing::Schedule& schedule, const uint8_t* data, uint32_t length) {
    static std::vector<uint8_t> pack;
    const uint32_t at = schedule.oneIn(16) ? schedule.range(0, 300) : schedule.range(0, 24);
    const uint32_t headerData = schedule.oneIn(16) ? schedule.range(0, 255) : schedule.range(0, 10);
    pack.assign(at, 0xFF);
    const uint8_t head[] = {0, 0, 1, 0xE0, uint8_t(length >> 8), uint8_t(length), 0x81, 0x80, uint8_t(headerData)};
    pack.insert(pack.end(), head, head + sizeof head);
    pack.insert(pack.end(), headerData, 0);
    pack.insert(pack.end(), data, data + length);
    // DVD packs are 2048 bytes; a short one is dropped whole.
    if (!schedule.oneIn(8) && pack.size() < 2048) pack.resize(2048, 0xFF);
    return pack;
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
    const bool packMode = (schedule.flags() & 16) != 0;
    // Half the inputs start with the ring nearly used up, as it stands after
    // half a megabyte of stream, so appends and reads run across its end.
    if (schedule.oneIn(2)) mpeg2::bitstreamRing.readPosition = (mpeg2::kRingBytes - schedule.range(1, 65536)) * 8;

    vfilter::VideoStreamState streamState;
    vfilter::FilmDetectState film;
    const int32_t deinterlaceMode = int32_t(schedule.range(0, 2));
    const vfilter::ReceiveRoad* roadView = nullptr;
    FuzzOutput output(schedule, roadView);
    vfilter::ReceiveRoad road(streamState, film, deinterlaceMode, output);
    roadView = &road;
    output.now = schedule.range(0, 0xFFFFFFFFu);  // the tick count wraps
    road.startStreaming();

    long long time = 0;
    while (left > 0) {
        const uint32_t limit = packMode ? 2030 : 65536;
        const uint32_t n = schedule.length(left < limit ? uint32_t(left) : limit);
        const bool stamped = !schedule.oneIn(4);
        time += schedule.oneIn(16) ? -int64_t(schedule.range(0, 4000000)) : int64_t(schedule.range(0, 800000));
        const vfilter::RefTime stamp = time;
        if (schedule.oneIn(16)) road.noteDiscontinuity();
        road.applyPendingResets();
        if (packMode) {
            const std::vector<uint8_t>& pack = wrapInPack(schedule, stream, n);
            road.receive(pack.data(), pack.size(), true, stamped ? &stamp : nullptr);
        } else {
            road.receive(stream, n, false, stamped ? &stamp : nullptr);
        }
        stream += n;
        left -= n;
        output.now += schedule.range(0, 60);
        if (schedule.oneIn(48)) road.newSegment(schedule.oneIn(2) ? 2.0 : 0.5);
        if (schedule.oneIn(96)) road.endFlush();
        if (schedule.oneIn(24)) {
            output.now += schedule.range(40, 400);
            road.stillTimerTick();
        }
    }
    road.drain();
    mpeg2::closeDecoder();
    return 0;
}
