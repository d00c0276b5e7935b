// Drives the video engine through the calls the video filter's streaming road
// makes: append with time stamps, decode while enough is queued, the picture
// selection from sequence to running, soft and full resets, the still timer's
// drain and the end-of-stream drain. Used by the fuzz target and the damaged
// stream tests, so both exercise the engine exactly as the filter will.
#pragma once

#include <cstdint>
#include <functional>

#include "video/engine/video_decoder.h"

namespace fuzzing {

struct DecodedFrame {
    const uint8_t* planes[3];  // Y, Cb, Cr; rows codedWidth and codedWidth / 2 apart
    int codedWidth;
    int codedHeight;
    long long time;  // 0 when the picture had none
};

class VideoRoad {
public:
    using FrameHandler = std::function<void(const DecodedFrame&)>;
    explicit VideoRoad(FrameHandler onFrame) : onFrame_(std::move(onFrame)) {}

    // One received sample: at most 65,536 bytes; time null when it has none.
    void receive(const uint8_t* data, uint32_t length, const long long* time);
    // After a new segment: back to waiting for an I picture.
    void softReset();
    // After a flush or a restart: back to waiting for a sequence header.
    void fullReset();
    // The still timer's pass: decode while anything is queued, then re-read
    // the last decoded picture as a still would.
    void stillTimer();
    void endOfStream();

    int framesDelivered() const { return frames_; }
    bool sequenceOpened() const { return state_ > 0; }

private:
    enum State { kWaitSequence, kWaitIntra, kWaitReference, kRunning };

    bool deliverNextFrame(bool draining);
    bool nextDisplayFrame(long long stamp, mpeg2::FramePlanes* planes, long long* outTime);
    bool decodeUntilFrame(int highestType, long long stamp, mpeg2::FramePlanes* planes, long long* outTime);
    void deliver(mpeg2::FramePlanes planes, long long time);

    FrameHandler onFrame_;
    State state_ = kWaitSequence;
    mpeg2::SequenceInfo info_{};
    long long currentReferenceTime_ = 0;
    long long previousReferenceTime_ = 0;
    long long lastOutputTime_ = 0;
    int frames_ = 0;
};

}  // namespace fuzzing
