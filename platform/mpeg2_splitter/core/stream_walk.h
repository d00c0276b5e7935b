// A pin's walk over the file: the read window refilled, the program
// stream's units (or pieces of an elementary stream) taken from it, the
// packets of the pin's stream handed to the sample assembler (MPEG audio in
// whole frames), until the file or the segment ends, the sink refuses, or
// the walker stops.
//
// The walker is a template parameter, its calls inlined into the loop; it
// provides:
//   bool stopping();               looked at before each pass
//   uint8_t audioStream();         the audio stream wanted now (audio walks)
//   void fillFrom(uint8_t stream); the samples taken from now on hold this
//                                  audio stream (0 for video)
//   void unit(const Step& step, size_t available);
//                                  each unit nextUnit found in `available`
//   void idle(unsigned passes);    passes in a row that neither consumed,
//                                  read nor ended; one that grows without
//                                  bound is a walk that hangs
// `WalkHooks` gives the last two as nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/mpeg2_splitter/core/elementary_stream.h"
#include "platform/mpeg2_splitter/core/mpeg_audio_framer.h"
#include "platform/mpeg2_splitter/core/program_stream.h"
#include "platform/mpeg2_splitter/core/read_window.h"
#include "platform/mpeg2_splitter/core/sample_assembler.h"

namespace splitter {

struct WalkPlan {
    bool elementary = false;   // a video elementary stream, else a program stream
    bool video = true;         // the video stream, else the audio stream the walker wants
    bool mpegAudio = false;    // the audio is MPEG audio, cut into whole frames
    int64_t origin = 0;        // the file's first time stamp, 90 kHz
    int64_t segmentStart = 0;  // 100 ns; sample times are relative to it
    int64_t segmentStop = 0;   // 100 ns; no stop unless above segmentStart
    uint64_t position = 0;     // where the walk reads from; from above 0 the video starts at a sequence header
    size_t elementaryChunk = 65536;
};

struct WalkHooks {
    void unit(const Step&, size_t) {}
    void idle(unsigned) {}
};

// True when the walk went to its end and sent all it gathered; false when
// the walker stopped it or the sink refused (the buffer being filled is
// still held: the caller abandons it).
template <class Walker>
bool walkStream(const WalkPlan& plan, const ReadAt& read, ReadWindow& window, SampleAssembler& assembler,
                Walker& walker) {
    uint64_t position = plan.position;
    uint8_t current = plan.video ? 0 : walker.audioStream();
    walker.fillFrom(current);
    MpegAudioFramer framer;
    const bool framed = !plan.video && plan.mpegAudio;
    bool needSequence = plan.video && position > 0;
    bool first = true;
    bool ok = true;
    unsigned idle = 0;
    const auto pass = [&](uint64_t readBefore, size_t sizeBefore) {
        if (position != readBefore || window.size() != sizeBefore)
            idle = 0;
        else
            walker.idle(++idle);
    };
    while (!walker.stopping() && ok) {
        const uint64_t readBefore = position;
        const size_t sizeBefore = window.size();
        if (window.wantsRefill()) window.refill(read, position);
        const uint8_t* data = window.data();
        const size_t size = window.size();
        if (plan.elementary) {
            if (size == 0) {
                if (window.atEnd()) break;
                pass(readBefore, sizeBefore);
                continue;
            }
            size_t from = 0;
            if (needSequence) {
                from = findSequenceHeader(data, size);
                if (from >= size) {
                    window.consume(size > 3 ? size - 3 : 0);
                    if (window.atEnd()) break;
                    pass(readBefore, sizeBefore);
                    continue;
                }
                needSequence = false;
            }
            const size_t n = std::min(plan.elementaryChunk, size - from);
            ok = assembler.add(data + from, n, first, 0) && assembler.flush();
            first = false;
            window.consume(from + n);
            idle = 0;
            continue;
        }
        const Step step = nextUnit(data, size);
        walker.unit(step, size);
        if (step.status == StepStatus::NeedMore) {
            if (window.atEnd()) break;
            pass(readBefore, sizeBefore);
            continue;
        }
        // The bytes stay where they are until the next refill.
        window.consume(step.consumed);
        pass(readBefore, sizeBefore);
        const PesPacket& packet = step.packet;
        if (step.status != StepStatus::Packet) continue;
        if (plan.video ? packet.streamId != kVideoStreamId
                       : packet.audioStream() == 0 || packet.audioStream() != walker.audioStream())
            continue;
        const uint8_t* payload = data + packet.payloadOffset;
        size_t length = packet.payloadLength;
        if (needSequence) {
            const size_t at = findSequenceHeader(payload, length);
            if (at >= length) continue;
            payload += at;
            length -= at;
            needSequence = false;
        }
        int64_t time = 0;
        if (packet.hasPts) {
            time = ptsToReferenceTime(packet.pts, plan.origin) - plan.segmentStart;
            if (plan.segmentStop > plan.segmentStart && time > plan.segmentStop - plan.segmentStart) break;
        }
        // A sample holds one stream's payloads.
        if (!plan.video && packet.audioStream() != current) {
            ok = assembler.flush();
            current = packet.audioStream();
            walker.fillFrom(current);
            framer.reset();
        }
        if (framed) {
            ok = ok && framer.push(payload, length, packet.hasPts, time,
                                   [&](const uint8_t* frames, size_t bytes, bool hasTime, int64_t at) {
                                       return assembler.add(frames, bytes, hasTime, at);
                                   });
        } else {
            ok = ok && assembler.add(payload, length, packet.hasPts, time);
        }
    }
    if (!walker.stopping() && ok) ok = assembler.flush();
    return !walker.stopping() && ok;
}

}  // namespace splitter
