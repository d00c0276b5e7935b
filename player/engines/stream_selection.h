// The splitter's stream list as the file engine reads it.
#pragma once

#include <windows.h>
#include <dshow.h>

// Count, preset to 0 so that a failing call reads as no streams.
unsigned streamCountOf(IAMStreamSelect* select);

// The first stream whose Info succeeds with flags exactly enabled or
// exactly exclusive (a stream reporting both is skipped), or -1.
int currentStreamOf(IAMStreamSelect* select);
