// Fuzz target for the MPEG-2 Splitter stand-in's core, driven as its pins
// drive it: the input after the schedule bytes is the file. The opening's
// container detection, stream inventory and sequence header; the seek
// bisection and the first time stamp at an offset, over reads that may come
// short; then the pin's walk: a read window refilled with short reads,
// program-stream units (or elementary chunks) into a sample assembler whose
// buffers come in any size, are refused, or stop the stream at any call.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_schedule.h"
#include "platform/mpeg2_splitter/core/program_stream.h"
#include "platform/mpeg2_splitter/core/read_window.h"
#include "platform/mpeg2_splitter/core/sample_assembler.h"

using namespace splitter;

namespace {

// Buffers of schedule-chosen sizes, which it refuses or stops at times. A
// sent buffer is checked against the capacity it was taken with.
class FuzzSink final : public BufferSink {
public:
    explicit FuzzSink(fuzzing::Schedule& s) : s_(s) {}
    bool take(uint8_t*& data, size_t& capacity) override {
        if (held_) __builtin_trap();  // a second buffer before the first went
        if (s_.oneIn(64)) return false;
        buffer_.assign(s_.oneIn(16) ? s_.range(1, 64) : s_.length(65536 + 64), 0);
        data = buffer_.data();
        capacity = buffer_.size();
        held_ = true;
        return true;
    }
    bool send(size_t length, bool, int64_t, bool) override {
        if (!held_ || length > buffer_.size()) __builtin_trap();
        held_ = false;
        return !s_.oneIn(64);
    }
    void drop() override {
        if (!held_) __builtin_trap();
        held_ = false;
    }

private:
    fuzzing::Schedule& s_;
    std::vector<uint8_t> buffer_;
    bool held_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < fuzzing::kScheduleBytes) return 0;
    fuzzing::Schedule s(data, size);
    const uint8_t* file = data + fuzzing::kScheduleBytes;
    const size_t fileLength = size - fuzzing::kScheduleBytes;
    // The file's bytes exactly: the copy ends where the file does.
    std::vector<uint8_t> bytes(file, file + fileLength);
    const bool shortReads = s.flags() & 1;
    ReadAt read = [&](uint64_t offset, uint8_t* buffer, size_t length) -> size_t {
        if (offset >= bytes.size()) return 0;
        size_t n = std::min<size_t>(length, bytes.size() - size_t(offset));
        if (shortReads && n > 1) n = s.range(1, uint32_t(std::min<size_t>(n, 1u << 20)));
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    };

    // The opening.
    const Container container = detectContainer(bytes.data(), bytes.size());
    StreamInventory inventory;
    scanStreams(bytes.data(), bytes.size(), inventory);
    SequenceInfo info;
    if (parseSequenceHeader(bytes.data(), bytes.size(), info)) frameDuration(info.frameRateCode);
    findSequenceHeader(bytes.data(), bytes.size(), s.range(0, uint32_t(bytes.size())));
    const int64_t origin = inventory.hasPts ? inventory.firstPts : 0;
    ptsToReferenceTime(inventory.lastPts, origin);
    ptsToReferenceTime(int64_t(s.next() & ((1ull << 33) - 1)), origin);

    // A seek, as the pin starts one.
    uint64_t position = 0;
    if (s.oneIn(2)) {
        int64_t pts;
        firstPtsAt(read, s.range(0, uint32_t(bytes.size())), pts);
        position = findSeekOffset(read, bytes.size(), origin, int64_t(s.range(0, 1u << 30)) * 100);
        if (position > bytes.size()) __builtin_trap();
    }

    // The pin's walk, with window sizes of the same proportions as the pin's
    // (the refill threshold above the largest unit).
    const size_t refillBelow = 65536 + 16 + s.range(0, 65536);
    const size_t readBytes = s.range(1, 256 * 1024);
    ReadWindow window(readBytes, refillBelow);
    FuzzSink sink(s);
    SampleAssembler assembler(sink, s.range(1, 65536 + 64));
    const bool elementary = container == Container::VideoElementary;
    const uint8_t substream = inventory.ac3Substreams.empty() ? kFirstAc3Substream : inventory.ac3Substreams[0];
    bool ok = true, first = true;
    // Every pass consumes, refills or ends; a walk that does none of these
    // for many passes in a row would hang the pin.
    int idle = 0;
    while (ok) {
        const size_t before = window.size();
        const uint64_t read0 = position;
        if (window.wantsRefill()) window.refill(read, position);
        const uint8_t* at = window.data();
        const size_t length = window.size();
        if (elementary) {
            if (length == 0) {
                if (window.atEnd()) break;
                if (++idle > 1000) __builtin_trap();
                continue;
            }
            const size_t n = std::min<size_t>(65536, length);
            ok = assembler.add(at, n, first, 0) && assembler.flush();
            first = false;
            window.consume(n);
            idle = 0;
            continue;
        }
        const Step step = nextUnit(at, length);
        if (step.consumed > length) __builtin_trap();
        if (step.status == StepStatus::NeedMore) {
            if (window.atEnd()) break;
            if (position == read0 && window.size() == before && ++idle > 1000) __builtin_trap();
            continue;
        }
        idle = 0;
        window.consume(step.consumed);
        if (step.status != StepStatus::Packet) continue;
        const PesPacket& p = step.packet;
        if (p.payloadOffset + p.payloadLength > length) __builtin_trap();
        if (!(p.isVideo() || (p.isAc3() && p.substream == substream))) continue;
        ok = assembler.add(at + p.payloadOffset, p.payloadLength, p.hasPts, ptsToReferenceTime(p.pts, origin));
        if (s.oneIn(256)) ok = ok && assembler.flush();
    }
    if (ok && s.oneIn(2))
        assembler.flush();
    else
        assembler.abandon();
    return 0;
}
