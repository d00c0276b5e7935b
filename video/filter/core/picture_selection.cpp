/*
 * Gates decoded pictures by reset state, with each passed picture advancing one state up to
 * Running. It also keeps the last two reference times, so a reference picture shows with its
 * predecessor's time.
 */
#include "video/filter/core/picture_selection.h"

namespace vfilter {

bool picturePasses(int32_t state, int codingType) {
    switch (state) {
        case kWaitIntra: return codingType == kPictureI;
        case kWaitReference: return codingType == kPictureI || codingType == kPictureP;
        case kRunning: return true;
        default: return false;
    }
}

int32_t stateAfterPicture(int32_t state) {
    // The states move WaitIntra to WaitReference to Running. WaitSequence and Running stay
    // unchanged.
    if (state == kWaitIntra) return kWaitReference;
    if (state == kWaitReference) return kRunning;
    return state;
}

void noteReferencePicture(ReferenceTimes& times, int64_t pictureTime) {
    times.previous = times.current;
    times.current = pictureTime;
}

int64_t displayTime(const ReferenceTimes& times, int codingType, int64_t pictureTime) {
    // For a reference picture, `previous` is used because noteReferencePicture already moved
    // `current` to this picture.
    return codingType == kPictureB ? pictureTime : times.previous;
}

}  // namespace vfilter
