// The slice and macroblock layer.
#pragma once

namespace mpeg2 {

// Decodes one slice of the current picture; count is the number of
// macroblocks in the picture (or field). 0: the slice ended or was abandoned
// and another may follow; -1: the picture has ended (its last macroblock, a
// start code that is not a slice, left unread, or an under-run).
int decodeSlice(int count);

// macroblock_address_increment including escapes, with stuffing skipped;
// error 4 on an invalid code. Exposed for tests.
int readAddressIncrement();

}  // namespace mpeg2
