// Trace text for the debug viewer, sent by WM_COPYDATA. Any thread may call.
#include <windows.h>

#include <cstdarg>
#include <cstdio>

#include "framework_internal.h"
#include "nx_frame.h"

namespace {
HWND viewer = nullptr;
}

void findTraceViewer() { viewer = FindWindowA(TRACE_VIEWER_CLASS, TRACE_VIEWER_TITLE); }

int trace(const char* format, ...) {
    if (!viewer) return 0;
    char text[TRACE_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    int wanted = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (wanted < 0) return 0;
    // A longer text is cut at the buffer's end; the cut text is what is sent.
    int length = wanted < static_cast<int>(sizeof text) ? wanted : static_cast<int>(sizeof text) - 1;
    COPYDATASTRUCT record{0, static_cast<DWORD>(length + 1), text};
    SendMessageA(viewer, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    return length;
}
