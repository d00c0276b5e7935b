// The video filter's streaming road without its Windows side: from a
// received payload to the frames to show, with their times. It feeds the
// engine, selects pictures, keeps the times and the still rule's ticks,
// carries out the resets and drains; its owner gets the delivery buffers,
// converts, stamps and delivers. The filter and the fuzz target both drive
// the engine through this one class.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "video/engine/video_decoder.h"
#include "video/filter/core/film_detection.h"
#include "video/filter/core/frame_timing.h"
#include "video/filter/core/still_rule.h"
#include "video/filter/core/stream_state.h"

namespace vfilter {

enum class FrameKind {
    Streaming,  // a picture of the running stream, times checked against the clock
    Drained,    // end of stream: always timed, always stamped
    Still,      // the newest reference picture again: no times
};

struct RoadFrame {
    mpeg2::FramePlanes planes;  // the decoded frame, valid until the next picture
    RefTime start;              // both 0 for a still
    RefTime stop;
    FrameKind kind;
};

// What the road needs from its owner.
class RoadOutput {
public:
    // Gets the buffer for the next frame; false skips the frame (the times
    // have been counted already).
    virtual bool takeBuffer() = 0;
    // Fills the buffer taken just before and passes it on.
    virtual void deliver(const RoadFrame& frame) = 0;
    // Milliseconds, wrapping: the still rule's clock.
    virtual uint32_t tickCount() = 0;

protected:
    ~RoadOutput() = default;
};

class ReceiveRoad {
public:
    // Each pass consumes input or ends a picture; the bound only guards
    // against an engine that would stop doing so.
    static constexpr int kMaximumPasses = 1 << 16;
    // The still timer's passes per tick: a stalled ring that is not drained
    // yet yields no picture per pass.
    static constexpr int kMaximumStillPasses = 64;

    // The records are the owner's (process-wide in the filter); the road
    // keeps only the still rule's ticks.
    ReceiveRoad(VideoStreamState& stream, FilmDetectState& film, const int32_t& deinterlaceMode, RoadOutput& output)
        : stream_(stream), film_(film), deinterlaceMode_(deinterlaceMode), output_(output) {}

    // Streaming starts: a full reset is due and the ticks start over.
    void startStreaming();
    // A flush ended: a full reset is due at the next sample.
    void endFlush();
    // A new segment: its rate counts from the next frame-duration change;
    // a soft reset is due at the next sample.
    void newSegment(double rate);
    // A sample flagged as a discontinuity arrived.
    void noteDiscontinuity();
    // The subpicture to draw changed (a unit or a highlight arrived); any
    // thread may call it, without the receive lock.
    void noteSubpictureChange() { subpictureChanged_.store(true, std::memory_order_relaxed); }

    // Carries out a due reset; true when one was due (the owner then
    // chooses its converter again).
    bool applyPendingResets();
    // One sample's data: in pack mode the DVD pack around the payload;
    // time null when the sample has none. Decodes while a picture is wholly
    // queued (or a full VBV buffer).
    void receive(const uint8_t* data, size_t length, bool packMode, const RefTime* time);
    // The still timer's tick: when the still rule holds, decodes what is
    // queued and shows the newest reference picture again, the last in
    // display order whatever came after it in coding order.
    void stillTimerTick();
    // End of stream: decodes and shows everything left, the newest
    // reference picture last.
    void drain();

    void softReset();
    void fullReset();
    void computeFrameDuration();

    // The last sequence opened.
    const mpeg2::SequenceInfo& sequence() const { return sequence_; }

private:
    void appendPayload(const uint8_t* data, size_t length, const RefTime* time);
    bool deliverNextFrame();
    // The time stamp of each picture is looked up once its header is found.
    bool nextDisplayFrame(mpeg2::FramePlanes* planes, int64_t* outTime);
    bool decodeUntilFrame(mpeg2::FramePlanes* planes, int64_t* outTime);
    void deliverDrainedFrame(mpeg2::FramePlanes planes, int64_t outTime);
    void redeliverStillFrame();
    bool pictureCanBeShown() const { return stream_.pictureState >= kWaitReference; }

    VideoStreamState& stream_;
    FilmDetectState& film_;
    const int32_t& deinterlaceMode_;
    RoadOutput& output_;
    StillTicks ticks_;
    std::atomic<bool> subpictureChanged_{false};
    mpeg2::SequenceInfo sequence_{};
};

}  // namespace vfilter
