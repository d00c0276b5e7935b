// Times of an MPEG-2 video elementary stream (.m2v) from the stream itself:
// the GOP headers' time codes and the pictures counted after the last one.
// The sequence header's bit rate is no guide: encoders such as ffmpeg write
// the variable-rate marker 0x3FFFF there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mpeg2_splitter/core/program_stream.h"

namespace splitter {

// A GOP header's time code as a count of pictures from 00:00:00:00 at the
// code's nominal rate (25, 30, ...; drop-frame codes counted as such).
// `at` is the header's start code; false when `data` holds none complete.
bool gopPictureNumber(const uint8_t* data, size_t length, size_t at, int frameRateCode, int64_t& pictures);

// The first GOP start code at or after `from`, or `length`.
size_t findGop(const uint8_t* data, size_t length, size_t from = 0);

// The stream's length in pictures: the last GOP's time code in `tail` less
// the first's in `head`, plus the pictures from the last GOP header to the
// end. False without a GOP header in both.
bool elementaryPictureCount(const uint8_t* head, size_t headLength, const uint8_t* tail, size_t tailLength,
                            int frameRateCode, int64_t& pictures);

// Where to start for `targetPicture` (counted from the stream's first GOP,
// whose time code is `firstPictures`): the offset of the last sequence
// header followed by a GOP that starts at or before the target, found by
// bisection, never past `fileLength`; `startPicture`, when given, gets that
// GOP's picture number (from the first). 0 and 0 for a target at the start.
uint64_t findElementarySeekOffset(const ReadAt& read, uint64_t fileLength, int frameRateCode, int64_t firstPictures,
                                  int64_t targetPicture, int64_t* startPicture = nullptr);

}  // namespace splitter
