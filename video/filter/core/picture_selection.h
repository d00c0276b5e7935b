// Which decoded pictures are shown after a reset, and with which time.
#pragma once

#include <cstdint>

namespace vfilter {

enum PictureState : int32_t {
    kWaitSequence = 0,
    kWaitIntra = 1,
    kWaitReference = 2,
    kRunning = 3,
};

enum PictureCodingType : int { kPictureI = 1, kPictureP = 2, kPictureB = 3 };

// WaitIntra passes I pictures, WaitReference I and P, Running all;
// WaitSequence passes none (a sequence must be opened first).
bool picturePasses(int32_t state, int codingType);

// The state after a passed picture was decoded.
int32_t stateAfterPicture(int32_t state);

// Time stamps of the last two reference pictures.
struct ReferenceTimes {
    int64_t previous = 0;
    int64_t current = 0;
};

// A reference picture shifts the pair before it is decoded.
void noteReferencePicture(ReferenceTimes& times, int64_t pictureTime);

// The frame shown after a B picture is that B picture; after a reference
// picture it is the reference before it.
int64_t displayTime(const ReferenceTimes& times, int codingType, int64_t pictureTime);

}  // namespace vfilter
