/*
 * Helpers for the DirectShow tests. They find and load the pass-through filter DLL that sits
 * beside the test program and create filters through its class factory. They read corpus files
 * from the folder named by QUINTARO_MEDIA, and wait for a graph to finish by draining its event
 * queue while pumping messages. They also build ready-made media types. TestTransformLibrary::load
 * must succeed before create is called, because create calls the resolved export without checking
 * it. The destructor frees the module whether or not load fully succeeded.
 */
#include "test_support.h"

#include <dvdmedia.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness/message_pump.h"

std::wstring testTransformPath() {
    WCHAR path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Keeps everything up to and including the last separator, so "C:\t\run.exe" becomes "C:\t\".
    // With no separator, npos + 1 wraps to 0 and only the bare DLL name remains.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + L"quintaro_test_transform.dll";
}

bool TestTransformLibrary::load() {
    module = LoadLibraryW(testTransformPath().c_str());
    if (!module) return false;
    // GetProcAddress returns a generic FARPROC. The cast through void* turns it into the typed
    // export pointer declared in the struct.
    getClassObject = reinterpret_cast<decltype(getClassObject)>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    canUnloadNow =
        reinterpret_cast<decltype(canUnloadNow)>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    // Both exports must resolve. On a partial failure the module stays loaded until the destructor
    // frees it.
    return getClassObject && canUnloadNow;
}

TestTransformLibrary::~TestTransformLibrary() {
    if (module) FreeLibrary(module);
}

HRESULT TestTransformLibrary::create(IUnknown* outer, REFIID riid, void** object) {
    IClassFactory* factory = nullptr;
    // Calls getClassObject without a check, so load() must already have returned true.
    HRESULT hr = getClassObject(CLSID_PassThroughTransform, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(outer, riid, object);
    // The factory is released whether or not CreateInstance succeeded. The caller owns the
    // reference written to object.
    factory->Release();
    return hr;
}

bool corpusConfigured() {
    const char* folder = std::getenv("QUINTARO_MEDIA");
    // An empty value counts as not configured.
    return folder && *folder;
}

bool readCorpusFile(const char* name, std::vector<uint8_t>& bytes) {
    if (!corpusConfigured()) return false;
    std::string path = std::string(std::getenv("QUINTARO_MEDIA")) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    // The vector is cleared only after the file opened, so a failed open leaves the caller's bytes
    // untouched.
    bytes.clear();
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return true;
}

bool waitForCompletion(IGraphBuilder* graph, DWORD timeoutMs) {
    IMediaEvent* events = nullptr;
    if (FAILED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)))) return false;
    bool complete = false;
    bool failed = false;
    pumpMessagesUntil(
        [&] {
            long code = 0;
            LONG_PTR p1 = 0, p2 = 0;
            // A zero time-out drains every queued event without blocking, on each pass of the
            // pump.
            while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
                if (code == EC_COMPLETE) complete = true;
                if (code == EC_ERRORABORT || code == EC_USERABORT) failed = true;
                events->FreeEventParams(code, p1, p2);
            }
            // Pumping stops at the first completion or abort. Otherwise it runs until timeoutMs,
            // leaving both flags false.
            return complete || failed;
        },
        timeoutMs);
    events->Release();
    // If a completion and an abort arrive in the same drain, the result is false.
    return complete && !failed;
}

CMediaType mpeg2VideoType() {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    // A 720x480, 4:3 MPEG-2 video header.
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(type.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = 720;
    info->hdr.bmiHeader.biHeight = 480;
    info->hdr.dwPictAspectRatioX = 4;
    info->hdr.dwPictAspectRatioY = 3;
    type.SetVariableSize();
    return type;
}

CMediaType rgb32VideoType(int width, int height, REFERENCE_TIME frameDuration) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_RGB32);
    type.SetFormatType(&FORMAT_VideoInfo);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    info->AvgTimePerFrame = frameDuration;
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = width;
    info->bmiHeader.biHeight = height;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 32;
    info->bmiHeader.biCompression = BI_RGB;
    // For example, 320x240 at 32 bits gives 320*4*240 = 307200 bytes, which also becomes the fixed
    // sample size.
    info->bmiHeader.biSizeImage = GetBitmapSize(&info->bmiHeader);
    type.SetSampleSize(info->bmiHeader.biSizeImage);
    type.SetTemporalCompression(FALSE);
    return type;
}

CMediaType pcmAudioType(int rate, int channels) {
    CMediaType type(&MEDIATYPE_Audio);
    type.SetSubtype(&MEDIASUBTYPE_PCM);
    type.SetFormatType(&FORMAT_WaveFormatEx);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = static_cast<WORD>(channels);
    wave->nSamplesPerSec = static_cast<DWORD>(rate);
    wave->wBitsPerSample = 16;
    // Two bytes per 16-bit sample per channel. For 48000 Hz stereo, nBlockAlign is 4 and
    // nAvgBytesPerSec is 192000.
    wave->nBlockAlign = static_cast<WORD>(channels * 2);
    wave->nAvgBytesPerSec = static_cast<DWORD>(rate * channels * 2);
    // One sample equals one block, meaning a frame of all channels.
    type.SetSampleSize(wave->nBlockAlign);
    return type;
}
