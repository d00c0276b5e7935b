// The library's exports: registration in the registry and with the filter
// mapper, and its removal; and the connection to Wine's Video Renderer.
#include "decoder_graph.h"

#include <cstdlib>
#include <string>

#include "video/filter/video_decoder_identity.h"

namespace {

// The build root comes from QUINTARO_BUILD, or the current directory when it is unset. The narrow
// path is widened one char at a time.
std::wstring libraryPath() {
    const char* build = std::getenv("QUINTARO_BUILD");
    std::string path = std::string(build ? build : ".") + "/video/filter/QuintaroVideo.ax";
    return std::wstring(path.begin(), path.end());
}

// Loads the library when constructed and frees it when destroyed. call runs a no-argument export
// that returns an HRESULT, and gives E_NOTIMPL when that name is not exported.
struct Library {
    HMODULE module = LoadLibraryW(libraryPath().c_str());
    ~Library() {
        if (module) FreeLibrary(module);
    }
    HRESULT call(const char* name) {
        auto f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
        return f ? f() : E_NOTIMPL;
    }
};

// Asks the filter mapper for filters above MERIT_DO_NOT_USE that have an input pin for the major
// and subtype pair, not requiring an exact match. It returns true as soon as one moniker's CLSID
// property parses to CLSID_VideoDecoderFilter.
bool mapperFinds(REFCLSID major, REFCLSID subtype) {
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(
            CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper.outVoid())))
        return false;
    GUID types[2] = {major, subtype};
    ComPtr<IEnumMoniker> found;
    if (FAILED(mapper->EnumMatchingFilters(found.out(), 0, FALSE, MERIT_DO_NOT_USE + 1, TRUE, 1, types, nullptr,
                                           nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr)))
        return false;
    for (IMoniker* m = nullptr; found->Next(1, &m, nullptr) == S_OK;) {
        // Wrapping each moniker releases it when the loop moves to the next one.
        ComPtr<IMoniker> moniker(m);
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid()))) continue;
        VARIANT v;
        VariantInit(&v);
        if (SUCCEEDED(bag->Read(L"CLSID", &v, nullptr)) && v.vt == VT_BSTR) {
            CLSID clsid;
            const bool ours = SUCCEEDED(CLSIDFromString(v.bstrVal, &clsid)) && clsid == CLSID_VideoDecoderFilter;
            VariantClear(&v);
            if (ours) return true;
        }
    }
    return false;
}

class RegistrationTest : public ComTest {};

// Registration must create the InprocServer32 key with ThreadingModel "Both", and must make the
// mapper offer the decoder for MPEG-2 video carried both as DVD packs and as plain video.
// Unregistering must remove the key and the mapper entry again.
TEST_F(RegistrationTest, RegistersAndUnregisters) {
    Library library;
    ASSERT_TRUE(library.module);
    ASSERT_EQ(library.call("DllRegisterServer"), S_OK);
    HKEY key = nullptr;
    const wchar_t* server = L"CLSID\\{8C36E50C-1818-4B65-91BC-39E56E94A6AD}\\InprocServer32";
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, server, 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t model[32] = {};
    // The size is given in bytes, so 32 wide characters are 64 bytes.
    DWORD size = sizeof(model);
    EXPECT_EQ(RegQueryValueExW(key, L"ThreadingModel", nullptr, nullptr, reinterpret_cast<BYTE*>(model), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(model, L"Both");
    RegCloseKey(key);
    EXPECT_TRUE(mapperFinds(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_MPEG2_VIDEO));
    EXPECT_TRUE(mapperFinds(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO));

    ASSERT_EQ(library.call("DllUnregisterServer"), S_OK);
    EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, server, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_FALSE(mapperFinds(MEDIATYPE_Video, MEDIASUBTYPE_MPEG2_VIDEO));
}

class VideoRendererTest : public DecoderGraphTest {};

// The renderer runs on the graph's own clock and waits for each frame's time, so the test waits
// for the graph to signal completion rather than for samples.
TEST_F(VideoRendererTest, ConnectsAndPlaysToTheEnd) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("intra_default.m2v", stream);
    buildWithVideoRenderer(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 8192));
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(videoOut->ConnectionMediaType(&type), S_OK);
    EXPECT_EQ(type.majortype, MEDIATYPE_Video);
    FreeMediaType(type);
    // S_FALSE while the renderer waits for its first frame.
    ASSERT_TRUE(SUCCEEDED(control->Run()));
    EXPECT_TRUE(waitForCompletion(graph.get(), 60000));
}

// Graph building while a graph of ours decodes: intelligent connect tries
// the registered decoder again, is refused, and must leave the first graph
// decoding; once that graph is gone, building finds the decoder again.
bool graphHoldsDecoder(IGraphBuilder* graph) {
    // Enumerates every filter in the graph and compares class IDs, releasing each filter that the
    // enumerator hands out.
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.out()))) return false;
    bool found = false;
    for (IBaseFilter* f = nullptr; filters->Next(1, &f, nullptr) == S_OK;) {
        CLSID clsid{};
        if (SUCCEEDED(f->GetClassID(&clsid)) && clsid == CLSID_VideoDecoderFilter) found = true;
        f->Release();
    }
    return found;
}

// Builds a new filter graph and lets intelligent connect render the source's pin. The result of
// Render is kept in rendered for the tests to check.
struct RenderedGraph {
    ComPtr<IGraphBuilder> graph;
    ComPtr<PushSource> source;
    HRESULT rendered = E_FAIL;
    explicit RenderedGraph(const std::vector<uint8_t>& stream) {
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid());
        source.reset(
            PushSource::create(mpeg2InputType(MEDIATYPE_Video, 352, 288, 4, 3), elementaryStreamChunks(stream, 8192)));
        graph->AddFilter(source.get(), L"source");
        rendered = graph->Render(source->GetPin(0));
    }
};

// The first graph takes the decoder and runs. A second graph rendered meanwhile must not hold our
// decoder, because the class factory refuses a second instance while the first streams. Once the
// first graph is stopped and released, rendering finds the decoder again.
TEST_F(RegistrationTest, GraphBuildingSkipsTheDecoderWhileAnotherGraphDecodes) {
    std::vector<uint8_t> stream;
    READ_CORPUS_OR_SKIP("ipb_progressive.m2v", stream);
    Library library;
    ASSERT_TRUE(library.module);
    ASSERT_EQ(library.call("DllRegisterServer"), S_OK);
    {
        RenderedGraph first(stream);
        ASSERT_EQ(first.rendered, S_OK);
        ASSERT_TRUE(graphHoldsDecoder(first.graph.get()));
        ComPtr<IMediaControl> control;
        ASSERT_EQ(first.graph->QueryInterface(IID_IMediaControl, control.outVoid()), S_OK);
        // Run may return S_FALSE while the graph is still changing state, so any success is
        // accepted.
        ASSERT_TRUE(SUCCEEDED(control->Run()));
        {
            // Whatever else renders it, it is not a second decoder of ours.
            RenderedGraph second(stream);
            EXPECT_FALSE(graphHoldsDecoder(second.graph.get())) << std::hex << second.rendered;
        }
        EXPECT_TRUE(waitForCompletion(first.graph.get(), 60000)) << "the first graph did not play to its end";
        // The graph is stopped before it goes out of scope, so the decoder's owner is stopped and
        // released before the third graph is built.
        control->Stop();
    }
    {
        RenderedGraph again(stream);
        EXPECT_EQ(again.rendered, S_OK);
        EXPECT_TRUE(graphHoldsDecoder(again.graph.get()));
    }
    EXPECT_EQ(library.call("DllUnregisterServer"), S_OK);
}

}  // namespace
