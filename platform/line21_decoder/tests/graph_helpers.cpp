#include "graph_helpers.h"

#include <dvdmedia.h>

#include <cstdlib>
#include <cwchar>

#include "harness/source_samples.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// kLine21 has the same value as kLine21DecoderClsid, and kMixer matches the second class id in the
// registration test.
const CLSID kLine21 = {0x6e8d4a20, 0x310c, 0x11d0, {0xb7, 0x9a, 0x00, 0xaa, 0x00, 0x37, 0x67, 0xa7}};
const CLSID kMixer = {0xcd8743a1, 0x3736, 0x11d0, {0x9e, 0x69, 0x00, 0xc0, 0x4f, 0xd7, 0xc1, 0x5b}};

// Build-tree path from QUINTARO_BUILD or the current directory; bytes are widened one by one, so
// the path must be ASCII.
std::wstring buildPath(const char* relative) {
    const char* build = std::getenv("QUINTARO_BUILD");
    std::string path = std::string(build ? build : ".") + "/" + relative;
    return std::wstring(path.begin(), path.end());
}

// Calls a no-argument export by name; a missing export gives E_NOTIMPL instead of a call.
HRESULT callExport(HMODULE module, const char* name) {
    auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return f ? f() : E_NOTIMPL;
}

// A minimal MPEG-2 video type: a zeroed MPEG2VIDEOINFO with only the bitmap size, width, height
// and a 4:3 picture aspect set. The sample size is variable because the chunks differ in length.
CMediaType mpeg2Type(int width, int height) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
    type.SetFormatType(&FORMAT_MPEG2Video);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(type.AllocFormatBuffer(sizeof(MPEG2VIDEOINFO)));
    ZeroMemory(info, sizeof(MPEG2VIDEOINFO));
    info->hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->hdr.bmiHeader.biWidth = width;
    info->hdr.bmiHeader.biHeight = height;
    info->hdr.dwPictAspectRatioX = 4;
    info->hdr.dwPictAspectRatioY = 3;
    type.SetVariableSize();
    return type;
}

}  // namespace

// Converts in two passes: the first call measures the UTF-8 length and the second writes into a
// string of that size. Empty input returns at once.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

const CLSID& kLine21Clsid() { return kLine21; }
const CLSID& kMixerClsid() { return kMixer; }

// Loads each library, calls its DllRegisterServer and unloads it. Once one fails, ok stays false
// and the && skips the export call for the rest, though each library is still loaded and freed.
bool registerStandIns() {
    bool ok = true;
    for (const char* library : {"platform/line21_decoder/Line21Decoder.ax", "platform/overlay_mixer/OverlayMixer.ax"}) {
        HMODULE module = LoadLibraryW(buildPath(library).c_str());
        ok = ok && module && callExport(module, "DllRegisterServer") == S_OK;
        if (module) FreeLibrary(module);
    }
    return ok;
}

// Among the filters the mapper lists for this major type and subtype, with merit above
// MERIT_DO_NOT_USE, returns the FriendlyName of the first one whose CLSID matches. An empty string
// means no match, or a name that could not be read.
std::wstring mapperName(const GUID& major, const GUID& subtype, const CLSID& clsid) {
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(
            CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.outVoid())))
        return {};
    GUID types[2] = {major, subtype};
    ComPtr<IEnumMoniker> found;
    if (FAILED(mapper->EnumMatchingFilters(found.out(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1, types, nullptr,
                                           nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr)))
        return {};
    for (IMoniker* m = nullptr; found->Next(1, &m, nullptr) == S_OK;) {
        ComPtr<IMoniker> moniker(m);
        ComPtr<IPropertyBag> bag;
        // Each filter's property bag holds its class id as a string, which is parsed before the
        // comparison.
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid()))) continue;
        VARIANT v;
        VariantInit(&v);
        CLSID id{};
        const bool match = SUCCEEDED(bag->Read(L"CLSID", &v, nullptr)) && v.vt == VT_BSTR &&
                           SUCCEEDED(CLSIDFromString(v.bstrVal, &id)) && id == clsid;
        // The variant is cleared before it is reused for FriendlyName.
        VariantClear(&v);
        if (!match) continue;
        std::wstring name;
        if (SUCCEEDED(bag->Read(L"FriendlyName", &v, nullptr)) && v.vt == VT_BSTR) name = v.bstrVal;
        VariantClear(&v);
        return name;
    }
    return {};
}

// Makes caption text comparable: CR is removed, tabs become spaces, leading and repeated spaces
// are dropped, trailing spaces are cut and empty lines are removed. For example "  A\t B \r\n\n C"
// becomes "A B\nC".
std::string normalizeCaption(const std::string& text) {
    std::string out, line;
    auto flush = [&] {
        std::string collapsed;
        for (char c : line) {
            if (c == ' ' && (collapsed.empty() || collapsed.back() == ' ')) continue;
            collapsed += c;
        }
        while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
        if (!collapsed.empty()) out += (out.empty() ? "" : "\n") + collapsed;
        line.clear();
    };
    for (char c : text) {
        if (c == '\n') {
            flush();
        } else if (c != '\r') {
            line += c == '\t' ? ' ' : c;
        }
    }
    flush();
    return out;
}

// Stops the graph first, so no streaming thread is using the filters while they are released.
CaptionGraph::~CaptionGraph() {
    {
        ComPtr<IMediaControl> control;
        if (graph && SUCCEEDED(graph->QueryInterface(IID_IMediaControl, control.outVoid()))) control->Stop();
    }
    // pins_ holds pins whose enumeration references were kept. Pins returned by pin() carry no
    // reference and are not listed.
    for (IPin* p : pins_) p->Release();
    screen.reset();
    line21Control.reset();
    decoderControl.reset();
    line21.reset();
    mixer.reset();
    renderer.reset();
    sink.reset();
    decoder.reset();
    source.reset();
    // The library goes only after the graph has let go of its filter.
    graph.reset();
    if (videoLibrary) FreeLibrary(videoLibrary);
}

bool CaptionGraph::create(const std::vector<uint8_t>& stream, int width, int height) {
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid())))
        return false;
    // The stream is fed as 4096-byte chunks under an MPEG-2 type of the given size.
    source.reset(PushSource::create(mpeg2Type(width, height), elementaryStreamChunks(stream, 4096)));
    videoLibrary = LoadLibraryW(buildPath("video/filter/QuintaroVideo.ax").c_str());
    if (!source || !videoLibrary) return false;
    // The decoder comes from the library's own class factory rather than CoCreateInstance, so it
    // need not be registered. The library stays loaded until the destructor.
    auto getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(videoLibrary, "DllGetClassObject")));
    ComPtr<IClassFactory> factory;
    if (!getClassObject || FAILED(getClassObject(CLSID_VideoDecoderFilter, IID_IClassFactory, factory.outVoid())) ||
        FAILED(factory->CreateInstance(nullptr, IID_IBaseFilter, decoder.outVoid())) ||
        FAILED(decoder->QueryInterface(IID_IVideoDecoderControl, decoderControl.outVoid())))
        return false;
    if (FAILED(CoCreateInstance(kLine21, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, line21.outVoid())) ||
        FAILED(line21->QueryInterface(kIidAmLine21Decoder, line21Control.outVoid())) ||
        FAILED(line21->QueryInterface(IID_ICaptionScreenText, screen.outVoid())) ||
        FAILED(CoCreateInstance(kMixer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mixer.outVoid())))
        return false;
    // Only the source and decoder go into the graph here. The mixer, the line-21 filter and the
    // renderer or sink are added by connectByHand, or the mixer by the test itself before Render.
    return graph->AddFilter(source.get(), L"source") == S_OK &&
           graph->AddFilter(decoder.get(), L"Quintaro Video Decoder Filter") == S_OK;
}

// Returns a borrowed pin: the enumerated reference is released at once, so callers must not
// release it, and it stays valid only while the filter keeps its pins.
IPin* CaptionGraph::pin(IBaseFilter* filter, const wchar_t* name) {
    ComPtr<IEnumPins> pins;
    if (!filter || FAILED(filter->EnumPins(pins.out()))) return nullptr;
    for (IPin* p = nullptr; pins->Next(1, &p, nullptr) == S_OK;) {
        PIN_INFO info{};
        p->QueryPinInfo(&info);
        if (info.pFilter) info.pFilter->Release();
        p->Release();  // the filter keeps its pins
        if (std::wcscmp(info.achName, name) == 0) return p;
    }
    return nullptr;
}

bool CaptionGraph::connectByHand(bool withRenderer, bool withCaptions, const GUID& sinkSubtype,
                                 const CLSID& rendererClsid) {
    if (graph->AddFilter(mixer.get(), L"Overlay Mixer") != S_OK) return false;
    IPin* target = nullptr;
    if (withRenderer) {
        // VMR-7 by default, the renderer Wine's graphs name "Video Renderer" for YUY2.
        if (FAILED(
                CoCreateInstance(rendererClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, renderer.outVoid())) ||
            graph->AddFilter(renderer.get(), L"Video Renderer") != S_OK)
            return false;
        // The renderer's first enumerated pin is used as the target, and its reference is kept in
        // pins_ for the destructor.
        ComPtr<IEnumPins> pins;
        renderer->EnumPins(pins.out());
        IPin* first = nullptr;
        if (pins->Next(1, &first, nullptr) != S_OK) return false;
        pins_.push_back(first);
        target = first;
    } else {
        // A capture sink, optionally limited to one video subtype, takes the renderer's place.
        sink.reset(CaptureSink::create());
        if (sinkSubtype != GUID_NULL) sink->acceptOnly(MEDIATYPE_Video, sinkSubtype);
        if (graph->AddFilter(sink.get(), L"sink") != S_OK) return false;
        target = sink->pin();
    }
    if (graph->ConnectDirect(source->GetPin(0), pin(decoder.get(), L"Video In"), nullptr) != S_OK) return false;
    // The renderer's choice decides the decoder's: try each decoder type on
    // the mixer until the renderer takes the mixer's output.
    IPin* videoOut = pin(decoder.get(), L"Video Out");
    IPin* mixerIn = pin(mixer.get(), L"Input0");
    IPin* mixerOut = pin(mixer.get(), L"Output");
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(videoOut->EnumMediaTypes(types.out()))) return false;
    bool linked = false;
    // Each type the decoder offers, filtered by sinkSubtype when one is given, is tried on the
    // link from the decoder to mixer Input0. If the mixer's output then fails to connect to the
    // target, both links are undone and the next type is tried. DeleteMediaType frees every
    // enumerated type, whether it was taken or not.
    for (AM_MEDIA_TYPE* t = nullptr; !linked && types->Next(1, &t, nullptr) == S_OK;) {
        if (sinkSubtype == GUID_NULL || t->subtype == sinkSubtype) {
            if (graph->ConnectDirect(videoOut, mixerIn, t) == S_OK) {
                if (graph->ConnectDirect(mixerOut, target, nullptr) == S_OK) {
                    linked = true;
                } else {
                    graph->Disconnect(videoOut);
                    graph->Disconnect(mixerIn);
                }
            }
        }
        DeleteMediaType(t);
    }
    if (!linked) return false;
    if (!withCaptions) return true;
    if (graph->AddFilter(line21.get(), L"Line 21 Decoder") != S_OK) return false;
    ComPtr<IEnumPins> pins;
    line21->EnumPins(pins.out());
    IPin* l21In = nullptr;
    IPin* l21Out = nullptr;
    // The first two enumerated pins are taken as input, then output; both references are kept in
    // pins_.
    if (pins->Next(1, &l21In, nullptr) != S_OK || pins->Next(1, &l21Out, nullptr) != S_OK) return false;
    pins_.push_back(l21In);
    pins_.push_back(l21Out);
    // The decoder's caption pin feeds the line-21 filter, whose output goes into the mixer's
    // second input.
    return graph->ConnectDirect(pin(decoder.get(), L"~Closed Caption Out"), l21In, nullptr) == S_OK &&
           graph->ConnectDirect(l21Out, pin(mixer.get(), L"Input1"), nullptr) == S_OK;
}

// Removing the sync source lets samples flow without waiting on time stamps. Stop is called
// whether or not completion came within timeoutMs.
bool CaptionGraph::runToCompletion(DWORD timeoutMs) {
    ComPtr<IMediaFilter> media;
    ComPtr<IMediaControl> control;
    if (FAILED(graph->QueryInterface(IID_IMediaFilter, media.outVoid())) ||
        FAILED(graph->QueryInterface(IID_IMediaControl, control.outVoid())))
        return false;
    media->SetSyncSource(nullptr);
    if (FAILED(control->Run())) return false;
    const bool done = waitForCompletion(graph.get(), timeoutMs);
    control->Stop();
    return done;
}

// Reads the history through ICaptionScreenText at 1024 WCHARs per entry and normalizes each entry.
// Empty screens and consecutive repeats are dropped, so a clear between two identical captions
// collapses them into one.
std::vector<std::string> CaptionGraph::shownCaptions() {
    std::vector<std::string> shown;
    ULONG count = 0;
    if (!screen || FAILED(screen->GetShownCount(&count))) return shown;
    for (ULONG i = 0; i < count; ++i) {
        WCHAR text[1024];
        if (FAILED(screen->GetShownText(i, text, 1024))) continue;
        const std::string caption = normalizeCaption(utf8(text));
        if (!caption.empty() && (shown.empty() || shown.back() != caption)) shown.push_back(caption);
    }
    return shown;
}

// QueryPinInfo adds a reference to the owning filter, which is released after the comparison. A
// null or unconnected pin gives false.
bool CaptionGraph::connectedTo(IPin* from, IBaseFilter* to) {
    ComPtr<IPin> peer;
    if (!from || FAILED(from->ConnectedTo(peer.out()))) return false;
    PIN_INFO info{};
    peer->QueryPinInfo(&info);
    const bool same = info.pFilter == to;
    if (info.pFilter) info.pFilter->Release();
    return same;
}

// True when any output pin of from is connected to a pin of to.
bool CaptionGraph::connectedTo(IBaseFilter* from, IBaseFilter* to) {
    ComPtr<IEnumPins> pins;
    if (FAILED(from->EnumPins(pins.out()))) return false;
    for (IPin* p = nullptr; pins->Next(1, &p, nullptr) == S_OK;) {
        ComPtr<IPin> held(p);
        PIN_DIRECTION dir;
        if (SUCCEEDED(p->QueryDirection(&dir)) && dir == PINDIR_OUTPUT && connectedTo(p, to)) return true;
    }
    return false;
}
