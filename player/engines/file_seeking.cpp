/*
 * Converts between whole seconds and whatever time format the graph's IMediaSeeking reports,
 * sending any value not in media time through the graph's ConvertTimeFormat. The reads ignore
 * their HRESULTs. When GetDuration fails, the duration stays 0 and reads as 1 second; when
 * GetCurrentPosition fails, the position reads 0.
 */
#include "file_seeking.h"

#include <uuids.h>

#include "playback_units.h"

namespace {

// A format that cannot be read counts as media time.
GUID timeFormatOf(IMediaSeeking* seeking) {
    GUID format = TIME_FORMAT_MEDIA_TIME;
    if (FAILED(seeking->GetTimeFormat(&format))) format = TIME_FORMAT_MEDIA_TIME;
    return format;
}

LONGLONG toMediaTime(IMediaSeeking* seeking, LONGLONG value) {
    const GUID format = timeFormatOf(seeking);
    if (IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME)) return value;
    LONGLONG converted = 0;
    seeking->ConvertTimeFormat(&converted, &TIME_FORMAT_MEDIA_TIME, value, &format);
    return converted;
}

}  // namespace

int graphDurationSeconds(IMediaSeeking* seeking) {
    LONGLONG duration = 0;
    seeking->GetDuration(&duration);
    return durationSeconds(toMediaTime(seeking, duration));
}

int graphPositionSeconds(IMediaSeeking* seeking) {
    LONGLONG position = 0;
    seeking->GetCurrentPosition(&position);
    return positionSeconds(toMediaTime(seeking, position));
}

void seekGraphTo(IMediaSeeking* seeking, int seconds) {
    LONGLONG target = seekTarget(seconds);
    const GUID format = timeFormatOf(seeking);
    if (!IsEqualGUID(format, TIME_FORMAT_MEDIA_TIME)) {
        LONGLONG converted = 0;
        // The conversion runs the other way from toMediaTime, from media time into the graph's
        // format; for example 5 seconds is 50,000,000 units before conversion.
        seeking->ConvertTimeFormat(&converted, &format, target, &TIME_FORMAT_MEDIA_TIME);
        target = converted;
    }
    seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                          AM_SEEKING_NoPositioning);
}
