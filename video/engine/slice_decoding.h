// The slice and macroblock layer.
#pragma once

#include <cstdint>

namespace mpeg2 {

// Decodes one slice of the current picture; count is the number of
// macroblocks in the picture (or field). 0: the slice ended or was abandoned
// and another may follow; -1: the picture has ended (its last macroblock, a
// start code that is not a slice, left unread, or an under-run).
int decodeSlice(int count);

// Counts kept for diagnosis and tests: how slices ended.
struct SliceLayerCounters {
    uint32_t slicesStarted;
    uint32_t slicesEnded;        // ended cleanly before the picture's last macroblock
    uint32_t slicesAbandoned;    // damaged: the rest of the slice was not decoded
    uint32_t picturesCompleted;  // a slice reached the picture's last macroblock
    int lastAbandonError;        // the error code that abandoned the last damaged slice
};
extern SliceLayerCounters sliceLayerCounters;

// macroblock_address_increment including escapes, with stuffing skipped;
// error 4 on an invalid code. Exposed for tests.
int readAddressIncrement();

}  // namespace mpeg2
