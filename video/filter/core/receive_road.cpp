#include "video/filter/core/receive_road.h"

#include "video/filter/core/pack_unwrap.h"
#include "video/filter/core/payload_pieces.h"

namespace vfilter {

void ReceiveRoad::startStreaming() {
    stream_.flushPending = true;
    ticks_ = StillTicks{};
}

void ReceiveRoad::endFlush() { stream_.flushPending = true; }

void ReceiveRoad::newSegment(double rate) {
    stream_.playbackRate = rate;
    stream_.resetPending = true;
}

void ReceiveRoad::noteDiscontinuity() { ticks_.lastDiscontinuity = output_.tickCount(); }

void ReceiveRoad::softReset() {
    stream_.pictureState = kWaitIntra;
    mpeg2::resetDecoder();
    stream_.lastOutputTime = 0;
    // The reference times belong to the segment before: kept, the first
    // picture after a seek took the old segment's time (through the I
    // picture decoded but not shown) and waited at the renderer that long.
    stream_.referenceTimes = ReferenceTimes{};
}

void ReceiveRoad::fullReset() {
    softReset();
    stream_.pictureState = kWaitSequence;
    rearmAfterFullReset(film_);
}

void ReceiveRoad::computeFrameDuration() {
    stream_.frameDuration = vfilter::computeFrameDuration(stream_.baseFrameDuration, stream_.playbackRate,
                                                          deinterlaceMode_, film_.filmDetected);
}

bool ReceiveRoad::applyPendingResets() {
    const bool wasPending = stream_.flushPending || stream_.resetPending;
    if (stream_.flushPending) {
        fullReset();
    } else if (stream_.resetPending && pictureCanBeShown()) {
        softReset();
    }
    stream_.flushPending = stream_.resetPending = false;
    return wasPending;
}

void ReceiveRoad::receive(const uint8_t* data, size_t length, bool packMode, const RefTime* time) {
    if (packMode) {
        const PackPayload payload = unwrapDvdPack(data, length);
        if (!payload.found) return;
        data += payload.offset;
        length = payload.length;
    }
    appendPayload(data, length, time);
    ticks_.dataSinceDelivery = true;
    for (int pass = 0; pass < kMaximumPasses && mpeg2::hasDecodableData(); ++pass) deliverNextFrame();
    ticks_.lastReceive = output_.tickCount();
}

void ReceiveRoad::appendPayload(const uint8_t* data, size_t length, const RefTime* time) {
    for (size_t done = 0; done < length;) {
        const size_t piece = nextPieceLength(length, done);
        const uint32_t position = mpeg2::appendBitstream(data + done, static_cast<uint32_t>(piece));
        if (time && done == 0) {
            const mpeg2::ReferenceTime stamp = *time;
            mpeg2::pushPts(position, &stamp);
        }
        done += piece;
    }
}

// A sample's time is its first picture's; the pictures after it in the same
// sample have none and take the running time, in display order.
static int64_t timeOfParsedPicture() {
    mpeg2::ReferenceTime found = 0;
    return mpeg2::findPictureTime(&found) ? found : 0;
}

bool ReceiveRoad::decodeUntilFrame(mpeg2::FramePlanes* planes, int64_t* outTime) {
    if (!mpeg2::decodeNextPictureHeaders()) return false;
    const int64_t pictureTime = timeOfParsedPicture();
    const int codingType = mpeg2::pictureCodingType();
    if (!picturePasses(stream_.pictureState, codingType)) return false;
    if (codingType != kPictureB) noteReferencePicture(stream_.referenceTimes, pictureTime);
    mpeg2::decodePicture(planes);
    while (!mpeg2::isFrameComplete()) {
        if (!mpeg2::decodeNextPictureHeaders()) return false;
        // A time on the second field is the pair's own: dropped.
        timeOfParsedPicture();
        mpeg2::decodePicture(planes);
    }
    *outTime = displayTime(stream_.referenceTimes, mpeg2::pictureCodingType(), pictureTime);
    return true;
}

bool ReceiveRoad::nextDisplayFrame(mpeg2::FramePlanes* planes, int64_t* outTime) {
    if (stream_.pictureState == kWaitSequence) {
        mpeg2::SequenceInfo info{};
        if (!mpeg2::openSequence(&info)) return false;
        sequence_ = info;
        stream_.pictureState = kWaitIntra;
        stream_.baseFrameDuration = baseFrameDuration(info.frameRateCode);
        computeFrameDuration();
    }
    if (!decodeUntilFrame(planes, outTime)) return false;
    stream_.pictureState = stateAfterPicture(stream_.pictureState);
    return true;
}

bool ReceiveRoad::deliverNextFrame() {
    mpeg2::FramePlanes planes = nullptr;
    int64_t outTime = 0;
    if (!nextDisplayFrame(&planes, &outTime)) return false;

    const RefTime start = frameStartTime(outTime, stream_.lastOutputTime);
    stream_.lastOutputTime = start;
    const RefTime stop = start + stream_.frameDuration;
    ticks_.lastDelivery = output_.tickCount();
    ticks_.dataSinceDelivery = false;
    // The frames of the state changes before running are not shown.
    if (stream_.pictureState != kRunning) return false;

    if (!output_.takeBuffer()) return false;
    // This frame keeps the stop time it has; film lengthens the next ones.
    if (noteDeliveredFrame(film_, mpeg2::isRepeatFirstFieldFrame() != 0)) computeFrameDuration();
    output_.deliver(RoadFrame{planes, start, stop, FrameKind::Streaming});
    stream_.lastOutputTime = stop;
    ticks_.lastDelivery = output_.tickCount();
    return true;
}

void ReceiveRoad::deliverDrainedFrame(mpeg2::FramePlanes planes, int64_t outTime) {
    if (!output_.takeBuffer()) return;
    if (outTime != 0) stream_.lastOutputTime = outTime;
    const RefTime start = drainStartTime(outTime, stream_.lastOutputTime);
    const RefTime stop = start + stream_.frameDuration;
    output_.deliver(RoadFrame{planes, start, stop, FrameKind::Drained});
    stream_.lastOutputTime = stop;
}

void ReceiveRoad::drain() {
    mpeg2::signalEndOfStream();
    for (int pass = 0; pass < kMaximumPasses && !mpeg2::isDrained(); ++pass) {
        mpeg2::FramePlanes planes = nullptr;
        int64_t outTime = 0;
        // Here the frames of the state changes are shown too.
        if (!nextDisplayFrame(&planes, &outTime)) continue;
        deliverDrainedFrame(planes, outTime);
    }
    // The newest reference picture is shown only when a next one arrives; at
    // the end there is none, so it is delivered here.
    mpeg2::FramePlanes last = nullptr;
    if (pictureCanBeShown() && mpeg2::flushLastReference(&last))
        deliverDrainedFrame(last, stream_.referenceTimes.current);
}

void ReceiveRoad::redeliverStillFrame() {
    // The newest reference, also when B pictures followed it in coding
    // order (a menu cell of I B B P groups ends so): it is the last picture
    // in display order, and refusing to show it again left a still's new
    // highlight undrawn.
    if (!pictureCanBeShown()) return;
    if (!output_.takeBuffer()) return;
    mpeg2::FramePlanes planes = nullptr;
    mpeg2::newestReferencePlanes(&planes);
    output_.deliver(RoadFrame{planes, 0, 0, FrameKind::Still});
}

void ReceiveRoad::stillTimerTick() {
    // A reset that is due comes first, with the next sample.
    if (stream_.flushPending || stream_.resetPending) return;
    const uint32_t now = output_.tickCount();
    if (!stillDue(ticks_, now, subpictureChanged_.load(std::memory_order_relaxed))) return;
    subpictureChanged_.store(false, std::memory_order_relaxed);
    ticks_.lastDiscontinuity = now;
    for (int pass = 0; pass < kMaximumStillPasses && !mpeg2::isDrained(); ++pass)
        if (!deliverNextFrame() && !mpeg2::hasDecodableData()) break;
    redeliverStillFrame();
}

}  // namespace vfilter
