/*
 * Reads the stream count from an IAMStreamSelect and finds the first stream whose Info flags pass
 * currentStreamFlags, giving its index, or -1 when no stream does.
 */
#include "stream_selection.h"

#include "playback_units.h"

unsigned streamCountOf(IAMStreamSelect* select) {
    DWORD count = 0;
    // The result of Count is not checked, so a failed call leaves count at 0 and currentStreamOf
    // then looks at no stream.
    select->Count(&count);
    return count;
}

int currentStreamOf(IAMStreamSelect* select) {
    const unsigned count = streamCountOf(select);
    for (unsigned index = 0; index < count; ++index) {
        DWORD flags = 0;
        // Only an exact S_OK counts, so a stream whose Info call returns any other code is passed
        // over.
        if (select->Info(long(index), nullptr, &flags, nullptr, nullptr, nullptr, nullptr, nullptr) == S_OK &&
            currentStreamFlags(flags))
            return int(index);
    }
    return -1;
}
