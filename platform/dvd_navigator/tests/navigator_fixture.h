// A graph around the navigator stand-in (made in this process from its
// static library) with sinks on its pins, and the corpus disc's facts.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/capture_sink.h"
#include "platform/dvd_navigator/core/disc.h"
#include "platform/dvd_navigator/core/pack_reader.h"
#include "property_sink.h"
#include "test_support.h"

std::string mediaPath(const std::string& name);
std::wstring widen(const std::string& s);
IBaseFilter* createNavigator(bool hideVersion2 = false);

struct GraphEvent {
    long code;
    LONG_PTR p1, p2;
};

// The packs of one kind (and substream) in a title's cells, in disc order.
std::vector<std::vector<uint8_t>> titlePacks(int title, dvdnav::PackKind kind, int substream = -1);
// ffmpeg's frame count of a title's cells (basic.frames).
int referenceFrames(int title);
// A copy of the corpus folder with one change, in the temporary folder.
std::string damagedCopy(const char* name, const std::function<void(const std::string&)>& damage);

// The wait under way (file and line of its caller, its bound) for the
// watchdog, which ends a test that runs far past its bounds.
void noteWait(const char* file, int line, DWORD boundMs);
void noteWaitDone();

class NavigatorGraph : public ComTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Navigator plus sinks on all three pins (or the decoders when asked).
    void build(const std::string& folder, bool hideVersion2 = false);
    // Navigator -> the own video and audio decoders; their outputs to
    // capture sinks (frames and PCM), or rendered by Wine's renderers, which
    // play in real time.
    void buildWithDecoders(const std::string& folder, bool renderers);
    void run();
    void stop();
    // Waits (pumping messages, collecting events) until the condition holds;
    // the caller's place is noted for the watchdog.
    bool waitFor(const std::function<bool()>& condition, DWORD timeoutMs = 60000, const char* file = __builtin_FILE(),
                 int line = __builtin_LINE());
    bool waitForDomain(DVD_DOMAIN domain, DWORD timeoutMs = 60000, const char* file = __builtin_FILE(),
                       int line = __builtin_LINE());
    bool waitForEvent(long code, LONG_PTR p1, DWORD timeoutMs = 60000, const char* file = __builtin_FILE(),
                      int line = __builtin_LINE());
    void drainEvents();
    bool sawEvent(long code, LONG_PTR p1) const;
    // Samples of a capture sink recorded after its last begin-flush.
    std::vector<CapturedSample> samplesAfterLastFlush(CaptureSink* sink);

    ComPtr<IGraphBuilder> graph;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEventEx> events;
    ComPtr<IBaseFilter> navigator;
    ComPtr<IDvdControl2> dvd;
    ComPtr<IDvdInfo2> info;
    ComPtr<CaptureSink> videoSink;
    ComPtr<CaptureSink> audioSink;
    ComPtr<PropertySink> subpictureSink;
    ComPtr<IBaseFilter> videoDecoder;
    ComPtr<IBaseFilter> audioDecoder;
    std::vector<GraphEvent> seen;
};
