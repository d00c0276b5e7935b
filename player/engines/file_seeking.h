// The file engine's seconds against its graph's IMediaSeeking, whatever time
// format the graph answers: values in another format than media time go
// through the graph's own ConvertTimeFormat.
#pragma once

#include <windows.h>
#include <strmif.h>

// Duration and current position in whole seconds; a zero duration reads 1.
int graphDurationSeconds(IMediaSeeking* seeking);
int graphPositionSeconds(IMediaSeeking* seeking);

// Moves the graph's current position to `seconds` (the nearest key frame),
// leaving its stop position alone.
void seekGraphTo(IMediaSeeking* seeking, int seconds);
