// Fuzz target for the MPEG-2 Splitter stand-in's core, driven as its pins
// drive it: the input after the schedule bytes is the file. The opening's
// container detection, stream inventory and sequence header; the seek
// bisection and the first time stamp at an offset, over reads that may come
// short; then the pin's own walk, of the video or of any audio stream (the
// choice switched at times): a read window refilled with short reads,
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
#include "platform/mpeg2_splitter/core/stream_walk.h"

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
    bool holding() const { return held_; }

private:
    fuzzing::Schedule& s_;
    std::vector<uint8_t> buffer_;
    bool held_ = false;
};

// The pin's side of the walk: a stop at any pass, the audio stream switched
// at times, and the checks on each unit and on a walk that stands still.
class FuzzWalker {
public:
    FuzzWalker(fuzzing::Schedule& s, const std::vector<uint8_t>& audio)
        : s_(s), audio_(audio), chosen_(audio.empty() ? 0 : audio[s.range(0, uint32_t(audio.size() - 1))]) {}
    bool stopping() { return s_.oneIn(4096); }
    uint8_t audioStream() {
        if (!audio_.empty() && s_.oneIn(1024)) chosen_ = audio_[s_.range(0, uint32_t(audio_.size() - 1))];
        return chosen_;
    }
    void fillFrom(uint8_t) {}
    void unit(const Step& step, size_t available) {
        if (step.consumed > available) __builtin_trap();
        const PesPacket& p = step.packet;
        if (step.status == StepStatus::Packet && p.payloadOffset + p.payloadLength > available) __builtin_trap();
    }
    // Every pass consumes, reads or ends; a walk that does none of these
    // for many passes in a row would hang the pin.
    void idle(unsigned passes) {
        if (passes > 1000) __builtin_trap();
    }

private:
    fuzzing::Schedule& s_;
    const std::vector<uint8_t>& audio_;
    uint8_t chosen_;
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
    // The audio streams of one kind, among which the pin switches.
    const std::vector<uint8_t>* kinds[] = {&inventory.ac3Substreams, &inventory.mpegAudioStreams,
                                           &inventory.lpcmSubstreams};
    const std::vector<uint8_t>& audio = *kinds[s.range(0, 2)];
    WalkPlan plan;
    plan.elementary = container == Container::VideoElementary;
    plan.video = audio.empty() || s.oneIn(2);
    FuzzWalker walker(s, audio);
    plan.mpegAudio = !plan.video && audioKindOf(walker.audioStream()) == AudioKind::Mpeg;
    plan.origin = origin;
    plan.segmentStart = s.oneIn(2) ? int64_t(s.range(0, 1u << 30)) * 100 : 0;
    plan.segmentStop = s.oneIn(2) ? plan.segmentStart + int64_t(s.range(0, 1u << 30)) * 100 : 0;
    plan.position = position;
    if (walkStream(plan, read, window, assembler, walker)) {
        if (sink.holding()) __builtin_trap();  // a finished walk sent all it gathered
    } else {
        assembler.abandon();
    }
    return 0;
}
