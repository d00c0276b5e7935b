// A test filter built on CTransformFilter that copies every input sample to
// the output unchanged, in the type it received, and counts what happens to
// it. Lives in its own DLL so that it can be registered and unloaded.
#pragma once

#include <windows.h>
#include <dshow.h>

// {978AFEA3-1BEC-40A5-A748-9CAC522238AC}
static const CLSID CLSID_PassThroughTransform = {
    0x978afea3, 0x1bec, 0x40a5, {0xa7, 0x48, 0x9c, 0xac, 0x52, 0x22, 0x38, 0xac}};

// {1463C34E-5C07-47AB-97F0-066B60182741}
static const IID IID_IPassThroughStats = {0x1463c34e, 0x5c07, 0x47ab, {0x97, 0xf0, 0x06, 0x6b, 0x60, 0x18, 0x27, 0x41}};

constexpr DWORD kPassThroughMerit = 0x00200000;
constexpr const wchar_t* kPassThroughName = L"Quintaro Test Pass-Through";

struct PassThroughCounts {
    LONG startStreaming;
    LONG stopStreaming;
    LONG received;
    LONG endOfStream;
    LONG beginFlush;
    LONG endFlush;
    LONG newSegment;
    LONG qualityMessages;
    // The last new segment passed on.
    REFERENCE_TIME segmentStart;
    double segmentRate;
    // The thread that last started streaming, and the ticks of the 20 ms
    // thread timer set there (it fires only while that thread pumps messages).
    DWORD streamingStartThread;
    LONG timerTicks;
};

struct IPassThroughStats : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetCounts(PassThroughCounts* counts) = 0;
    // Answer quality messages from downstream here (S_OK) or pass them on.
    virtual HRESULT STDMETHODCALLTYPE ConsumeQuality(BOOL consume) = 0;
};
