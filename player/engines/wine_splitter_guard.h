// Keeps Wine's GStreamer splitter out of a graph the MPEG-2 Splitter is
// meant to split. Under load that splitter's connection to a program stream
// holding no elementary stream (a lone navigation pack) waits for its
// pipeline to pause, which never happens, and RenderFile never returns; on
// Windows no other splitter would take such a file either.
#pragma once

#include <windows.h>
#include <dshow.h>

// Puts the guard on the graph as its graph-building callback; false when the
// graph takes no site.
bool keepWineSplitterOut(IGraphBuilder* graph);
