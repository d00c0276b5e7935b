#include "fuzz/video_road.h"

#include "video/engine/pts_map.h"

namespace fuzzing {

void VideoRoad::receive(const uint8_t* data, uint32_t length, const long long* time) {
    const uint32_t position = mpeg2::appendBitstream(data, length);
    // The stamp is recorded against the ring position the bytes were appended at; a sample without
    // one records nothing.
    if (time) mpeg2::pushPts(position, time);
    while (mpeg2::hasDecodableData()) deliverNextFrame(false);
}

void VideoRoad::softReset() {
    if (state_ >= kWaitReference) state_ = kWaitIntra;
    mpeg2::resetDecoder();
    lastOutputTime_ = 0;
}

void VideoRoad::fullReset() {
    mpeg2::resetDecoder();
    lastOutputTime_ = 0;
    state_ = kWaitSequence;
}

void VideoRoad::stillTimer() {
    while (!mpeg2::isDrained()) deliverNextFrame(false);
    if (state_ < kWaitReference || mpeg2::pictureCodingType() != 1) return;
    mpeg2::FramePlanes still;
    mpeg2::lastDecodedFramePlanes(&still);
    deliver(still, lastOutputTime_);
}

void VideoRoad::endOfStream() {
    mpeg2::signalEndOfStream();
    while (!mpeg2::isDrained()) deliverNextFrame(true);
    mpeg2::FramePlanes last;
    if (state_ >= kWaitReference && mpeg2::flushLastReference(&last)) deliver(last, lastOutputTime_);
}

bool VideoRoad::deliverNextFrame(bool draining) {
    long long stamp = 0;
    mpeg2::findPts(&stamp);
    mpeg2::FramePlanes planes;
    long long outTime = 0;
    if (!nextDisplayFrame(stamp, &planes, &outTime)) return false;
    // A picture whose time comes out as 0 takes the previous output's time, so stamps of 40 then 0
    // both deliver at 40.
    const long long start = outTime != 0 ? outTime : lastOutputTime_;
    // Updated before the state check below, so frames withheld while waiting still move the output
    // time.
    lastOutputTime_ = start;
    // Outside the drain, the frames of the state changes are not shown.
    if (!draining && state_ != kRunning) return false;
    mpeg2::isRepeatFirstFieldFrame();
    deliver(planes, start);
    return true;
}

bool VideoRoad::nextDisplayFrame(long long stamp, mpeg2::FramePlanes* planes, long long* outTime) {
    switch (state_) {
        case kWaitSequence: {
            mpeg2::SequenceInfo info;
            if (!mpeg2::openSequence(&info)) return false;
            info_ = info;
            state_ = kWaitIntra;
            [[fallthrough]];
        }
        case kWaitIntra:
            if (!decodeUntilFrame(1, stamp, planes, outTime)) return false;
            state_ = kWaitReference;
            return true;
        case kWaitReference:
            if (!decodeUntilFrame(2, stamp, planes, outTime)) return false;
            state_ = kRunning;
            return true;
        case kRunning: return decodeUntilFrame(3, stamp, planes, outTime);
    }
    return false;
}

bool VideoRoad::decodeUntilFrame(int highestType, long long stamp, mpeg2::FramePlanes* planes, long long* outTime) {
    if (!mpeg2::decodeNextPictureHeaders()) return false;
    // With highestType 1 only type 1 pictures pass, with 2 types 1 and 2; a refused picture
    // returns false after its headers were read.
    const int type = mpeg2::pictureCodingType();
    // While waiting, only the picture types named pass; running, every one.
    if (highestType < 3 && (type < 1 || type > highestType)) return false;
    if (type != 3) {
        previousReferenceTime_ = currentReferenceTime_;
        currentReferenceTime_ = stamp;
    }
    mpeg2::decodePicture(planes);
    // Decoding repeats until isFrameComplete holds; running out of picture headers first returns
    // false.
    while (!mpeg2::isFrameComplete()) {
        if (!mpeg2::decodeNextPictureHeaders()) return false;
        mpeg2::decodePicture(planes);
    }
    *outTime = mpeg2::pictureCodingType() == 3 ? stamp : previousReferenceTime_;
    return true;
}

void VideoRoad::deliver(mpeg2::FramePlanes planes, long long time) {
    // Counted even when no handler is set.
    ++frames_;
    if (!onFrame_) return;
    DecodedFrame frame{{planes[0], planes[1], planes[2]}, info_.codedWidth, info_.codedHeight, time};
    onFrame_(frame);
}

}  // namespace fuzzing
