// The filter object: identity, pins, aggregation and the control
// interface, media-type checks and buffer sizing.
#include <atomic>
#include <cstring>

#include "audio/filter/audio_decoder_filter.h"
#include "audio/filter/pcm_output_format.h"
#include "audio_test_support.h"

#include <mmreg.h>

namespace {

// An outer object that aggregates the filter and counts its own references.
class Outer : public IUnknown {
public:
    // Only IUnknown is answered by the outer object itself; every other query is counted and
    // passed to the inner filter.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        ++delegatedQueries;
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    // Counts only: the object lives on the stack, so Release never deletes it, and refs starts at
    // 1 for that owner.
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    std::atomic<ULONG> refs{1};
    int delegatedQueries = 0;
    IUnknown* inner = nullptr;
};

class FilterObjectTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        ASSERT_TRUE(library.load());
    }
    AudioFilterLibrary library;
};

TEST_F(FilterObjectTest, IdentityPinsAndControlInterface) {
    {
        // Every reference taken here ends with this block, so canUnloadNow below must find nothing
        // held.
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, filter.outVoid()), S_OK);
        CLSID clsid{};
        EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
        EXPECT_TRUE(clsid == CLSID_AudioDecoderFilter);

        struct Expected {
            const WCHAR* name;
            PIN_DIRECTION dir;
        };
        // EnumPins must yield the input first, then the output, with these names.
        const Expected pins[] = {{L"Audio In", PINDIR_INPUT}, {L"Audio Out", PINDIR_OUTPUT}};
        ComPtr<IEnumPins> e;
        ASSERT_EQ(filter->EnumPins(e.out()), S_OK);
        for (const Expected& x : pins) {
            ComPtr<IPin> pin;
            ASSERT_EQ(e->Next(1, pin.out(), nullptr), S_OK);
            PIN_INFO info{};
            ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
            EXPECT_STREQ(info.achName, x.name);
            EXPECT_EQ(info.dir, x.dir);
            if (info.pFilter) info.pFilter->Release();
        }
        ComPtr<IPin> extra;
        EXPECT_EQ(e->Next(1, extra.out(), nullptr), S_FALSE) << "two pins only";

        ComPtr<IAudioDecoderControl> control;
        ASSERT_EQ(filter->QueryInterface(IID_IAudioDecoderControl, control.outVoid()), S_OK);
        REFERENCE_TIME offset = -1;
        EXPECT_EQ(control->GetTimeOffset(&offset), S_OK);
        EXPECT_EQ(offset, 0);
        const REFERENCE_TIME whole = 0x123456789ABCDEFLL;  // both halves matter
        EXPECT_EQ(control->SetTimeOffset(whole), S_OK);
        EXPECT_EQ(control->GetTimeOffset(&offset), S_OK);
        EXPECT_EQ(offset, whole);
        ComPtr<IBaseFilter> back;
        // The control interface belongs to the same object, so asking it for IBaseFilter returns
        // the very pointer held.
        EXPECT_EQ(control->QueryInterface(IID_IBaseFilter, back.outVoid()), S_OK);
        EXPECT_EQ(back.get(), filter.get());
    }
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

TEST_F(FilterObjectTest, AggregatedControlInterfaceDelegatesToTheOuterObject) {
    Outer outer;
    ComPtr<IUnknown> inner;
    // With an outer unknown the factory hands back the inner IUnknown; the filter's other
    // interfaces then answer through outer.
    ASSERT_EQ(library.create(&outer, IID_IUnknown, inner.outVoid()), S_OK);
    outer.inner = inner.get();
    // Asking for anything but IUnknown while aggregating is refused.
    IUnknown* wrong = nullptr;
    // COM requires IID_IUnknown when aggregating, so any other IID fails.
    EXPECT_NE(library.create(&outer, IID_IBaseFilter, reinterpret_cast<void**>(&wrong)), S_OK);

    IAudioDecoderControl* control = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IAudioDecoderControl, reinterpret_cast<void**>(&control)), S_OK);
    // refs was 1; the control's reference went to the outer object, making it 2.
    ULONG before = outer.refs;
    EXPECT_EQ(before, 2u) << "the interface's reference is the outer object's";
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    EXPECT_EQ(outer.delegatedQueries, 1) << "QueryInterface goes to the outer object";
    filter->Release();
    // AddRef on the control moves the outer count; the two Releases drop this one and the one from
    // QueryInterface, back to 1.
    control->AddRef();
    EXPECT_EQ(outer.refs, before + 1);
    control->Release();
    control->Release();
    EXPECT_EQ(outer.refs, 1u);
    // Cleared before the reset so that outer no longer forwards to the released filter.
    outer.inner = nullptr;
    inner.reset();
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

// The filter object itself, linked into the test.
class FilterMethodsTest : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        HRESULT hr = S_OK;
        // Made directly rather than through the library so its methods can be called; the test
        // holds one reference via NonDelegatingAddRef, dropped in TearDown.
        filter = static_cast<AudioDecoderFilter*>(AudioDecoderFilter::CreateInstance(nullptr, &hr));
        ASSERT_NE(filter, nullptr);
        filter->NonDelegatingAddRef();
        ASSERT_NE(filter->GetPin(0), nullptr);
    }
    void TearDown() override {
        if (filter) filter->NonDelegatingRelease();
        ComTest::TearDown();
    }
    AudioDecoderFilter* filter = nullptr;
};

// A type with only major type and subtype set and no format block.
CMediaType typeOf(const GUID& major, const GUID& sub) {
    CMediaType t(&major);
    t.SetSubtype(&sub);
    return t;
}

TEST_F(FilterMethodsTest, PinsByIndex) {
    EXPECT_STREQ(filter->GetPin(0)->Name(), L"Audio In");
    EXPECT_STREQ(filter->GetPin(1)->Name(), L"Audio Out");
    // Index 2 is past the two pins.
    EXPECT_EQ(filter->GetPin(2), nullptr);
    EXPECT_EQ(filter->GetPinCount(), 2);
}

struct InputCase {
    const char* what;
    const GUID* major;
    const GUID* sub;
    HRESULT expected;
};

// Only AC-3, as plain audio or in DVD packs, is accepted; LPCM packs, PCM and a byte-stream major
// type fail with E_INVALIDARG.
const InputCase kInputCases[] = {
    {"AC-3 audio", &MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3, S_OK},
    {"AC-3 in DVD packs", &MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_DOLBY_AC3, S_OK},
    {"LPCM in DVD packs", &MEDIATYPE_DVD_ENCRYPTED_PACK, &MEDIASUBTYPE_DVD_LPCM_AUDIO, E_INVALIDARG},
    {"PCM audio", &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM, E_INVALIDARG},
    {"AC-3 as a byte stream", &MEDIATYPE_Stream, &MEDIASUBTYPE_DOLBY_AC3, E_INVALIDARG},
};

TEST_F(FilterMethodsTest, InputTypesAreCheckedWithoutChangingThePackMode) {
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(c.what);
        CMediaType t = typeOf(*c.major, *c.sub);
        EXPECT_EQ(filter->CheckInputType(&t), c.expected);
        EXPECT_FALSE(filter->packMode()) << "a query is not a connection";
    }
    CMediaType packs = typeOf(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_DOLBY_AC3);
    // Only SetMediaType on the input records pack mode; an Audio major type clears it again, and a
    // failed check in between leaves it set.
    EXPECT_EQ(filter->SetMediaType(PINDIR_INPUT, &packs), S_OK);
    EXPECT_TRUE(filter->packMode());
    CMediaType stream = typeOf(MEDIATYPE_Stream, MEDIASUBTYPE_DOLBY_AC3);
    EXPECT_EQ(filter->CheckInputType(&stream), E_INVALIDARG);
    EXPECT_TRUE(filter->packMode());
    CMediaType audio = typeOf(MEDIATYPE_Audio, MEDIASUBTYPE_DOLBY_AC3);
    EXPECT_EQ(filter->SetMediaType(PINDIR_INPUT, &audio), S_OK);
    EXPECT_FALSE(filter->packMode());
}

TEST_F(FilterMethodsTest, UnconnectedInputLeavesNoOutputTypeAndNoBuffers) {
    CMediaType t;
    // Index 1 is past the single offered type; index 0 gives E_UNEXPECTED while the input has no
    // type to take the rate from.
    EXPECT_EQ(filter->GetMediaType(1, &t), VFW_S_NO_MORE_ITEMS);
    EXPECT_EQ(filter->GetMediaType(0, &t), E_UNEXPECTED);
    ALLOCATOR_PROPERTIES request{};
    EXPECT_EQ(filter->DecideBufferSize(nullptr, &request), E_UNEXPECTED);
}

// inputRate goes into the input type; rate, channels and bits shape the proposed output.
struct TransformCase {
    const char* what;
    int inputRate;  // announced by the input type, 0 none
    const GUID* outSub;
    int rate, channels, bits;
    HRESULT expected;
};

// The output must match the offered type exactly: PCM, two channels, 16 bits, at the announced
// rate, or 48000 when none is announced.
const TransformCase kTransformCases[] = {
    {"the offered type", 48000, &MEDIASUBTYPE_PCM, 48000, 2, 16, S_OK},
    {"no rate announced: 48 kHz", 0, &MEDIASUBTYPE_PCM, 48000, 2, 16, S_OK},
    {"a 44.1 kHz stream at its own rate", 44100, &MEDIASUBTYPE_PCM, 44100, 2, 16, S_OK},
    {"a 44.1 kHz stream labelled 48 kHz", 44100, &MEDIASUBTYPE_PCM, 48000, 2, 16, E_INVALIDARG},
    {"a 48 kHz stream labelled 32 kHz", 48000, &MEDIASUBTYPE_PCM, 32000, 2, 16, E_INVALIDARG},
    {"IEEE float", 48000, &MEDIASUBTYPE_IEEE_FLOAT, 48000, 2, 16, E_INVALIDARG},
    {"mono", 48000, &MEDIASUBTYPE_PCM, 48000, 1, 16, E_INVALIDARG},
    {"8-bit", 48000, &MEDIASUBTYPE_PCM, 48000, 2, 8, E_INVALIDARG},
};

TEST_F(FilterMethodsTest, TransformAcceptsOnlyTheOfferedOutput) {
    for (const TransformCase& c : kTransformCases) {
        SCOPED_TRACE(c.what);
        CMediaType in = ac3InputType(false, c.inputRate);
        CMediaType out = pcmAudioType(c.rate, c.channels);
        out.SetSubtype(c.outSub);
        // The derived fields are recomputed from bits and channels so that only the field under
        // test differs; e.g. mono 16-bit gives nBlockAlign 2 and 96000 bytes per second at 48 kHz.
        auto* wave = reinterpret_cast<WAVEFORMATEX*>(out.Format());
        wave->wBitsPerSample = static_cast<WORD>(c.bits);
        wave->nBlockAlign = static_cast<WORD>(c.channels * c.bits / 8);
        wave->nAvgBytesPerSec = static_cast<DWORD>(c.rate) * wave->nBlockAlign;
        EXPECT_EQ(filter->CheckTransform(&in, &out), c.expected);
    }
    CMediaType in = ac3InputType(false, 48000);
    CMediaType noFormat = typeOf(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    // A PCM type with no format block fails, as does an LPCM pack input even with a valid output.
    EXPECT_EQ(filter->CheckTransform(&in, &noFormat), E_INVALIDARG);
    CMediaType lpcm = typeOf(MEDIATYPE_DVD_ENCRYPTED_PACK, MEDIASUBTYPE_DVD_LPCM_AUDIO);
    CMediaType pcm = pcmAudioType(48000, 2);
    EXPECT_EQ(filter->CheckTransform(&lpcm, &pcm), E_INVALIDARG);
}

// An allocator that grants a fixed buffer size.
class StingyAllocator : public IMemAllocator {
public:
    // grant replaces cbBuffer in the actual properties; result is what SetProperties returns.
    explicit StingyAllocator(long grant, HRESULT result = S_OK) : grant_(grant), result_(result) {}
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Fixed counts: the allocator lives on the stack and its references are not tracked.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override {
        // Records the request so the test can check what the filter asked for, whatever the grant.
        asked = *request;
        *actual = *request;
        actual->cbBuffer = grant_;
        return result_;
    }
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
    STDMETHODIMP Commit() override { return E_NOTIMPL; }
    STDMETHODIMP Decommit() override { return E_NOTIMPL; }
    STDMETHODIMP GetBuffer(IMediaSample**, REFERENCE_TIME*, REFERENCE_TIME*, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP ReleaseBuffer(IMediaSample*) override { return E_NOTIMPL; }
    ALLOCATOR_PROPERTIES asked{};

private:
    long grant_;
    HRESULT result_;
};

TEST_F(FilterMethodsTest, OneBufferOf49152BytesOrTheConnectionFails) {
    ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.outVoid()),
              S_OK);
    ComPtr<PushSource> source(PushSource::create(ac3InputType(true, 48000), {}));
    ASSERT_EQ(graph->AddFilter(source.get(), L"source"), S_OK);
    ASSERT_EQ(graph->AddFilter(filter, L"audio"), S_OK);
    // Connecting a pack-type source gives the filter an input type, which GetMediaType and
    // DecideBufferSize need.
    ASSERT_EQ(graph->ConnectDirect(source->GetPin(0), filter->GetPin(0), nullptr), S_OK);
    EXPECT_TRUE(filter->packMode()) << "set by the connection";

    // The one offered type.
    CMediaType offered;
    ASSERT_EQ(filter->GetMediaType(0, &offered), S_OK);
    EXPECT_TRUE(*offered.Type() == MEDIATYPE_Audio);
    EXPECT_TRUE(*offered.Subtype() == MEDIASUBTYPE_PCM);
    EXPECT_TRUE(*offered.FormatType() == FORMAT_WaveFormatEx);
    // 18 bytes: WAVEFORMATEX with cbSize 0 and no extra data.
    ASSERT_EQ(offered.FormatLength(), 18u);
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(offered.Format());
    EXPECT_EQ(wave->wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(wave->nChannels, 2);
    EXPECT_EQ(wave->nSamplesPerSec, 48000u);
    // 192000 is 48000 frames of 4 bytes, two channels of 16 bits.
    EXPECT_EQ(wave->nAvgBytesPerSec, 192000u);
    EXPECT_EQ(wave->nBlockAlign, 4);
    EXPECT_EQ(wave->wBitsPerSample, 16);
    EXPECT_EQ(wave->cbSize, 0);

    struct Case {
        long grant;
        HRESULT set;
        HRESULT expected;
    };
    // 0xC000 is 49152 bytes; a larger grant such as 0x10000 passes, 0xBFFF (one byte short) gives
    // E_FAIL, and a SetProperties failure comes back unchanged.
    const Case cases[] = {{0xC000, S_OK, S_OK},
                          {0x10000, S_OK, S_OK},
                          {0xBFFF, S_OK, E_FAIL},
                          {0xC000, VFW_E_ALREADY_COMMITTED, VFW_E_ALREADY_COMMITTED}};
    for (const Case& c : cases) {
        StingyAllocator allocator(c.grant, c.set);
        ALLOCATOR_PROPERTIES request{};
        EXPECT_EQ(filter->DecideBufferSize(&allocator, &request), c.expected) << c.grant;
        // Whatever the grant, the request is one buffer of 0xC000 bytes.
        EXPECT_EQ(allocator.asked.cBuffers, 1);
        EXPECT_EQ(allocator.asked.cbBuffer, 0xC000);
    }
    graph->RemoveFilter(filter);
    graph->RemoveFilter(source.get());
}

// Checks the static setup data the registration exports use: name, merit and two pins, each with
// one media type and neither rendered, optional nor many.
TEST(FilterSetupTest, RegistrationTables) {
    const AMOVIESETUP_FILTER& f = kAudioDecoderSetup;
    EXPECT_TRUE(*f.clsID == CLSID_AudioDecoderFilter);
    EXPECT_STREQ(f.strName, L"Quintaro Audio Decoder Filter");
    EXPECT_EQ(f.dwMerit, 0x00880000u);
    ASSERT_EQ(f.nPins, 2u);
    struct Pin {
        const WCHAR* name;
        BOOL output;
        const WCHAR* connectsTo;
        const GUID* sub;
    };
    const Pin pins[] = {{L"Audio In", FALSE, L"Output", &MEDIASUBTYPE_DOLBY_AC3},
                        {L"Audio Out", TRUE, L"Input", &MEDIASUBTYPE_PCM}};
    for (UINT i = 0; i < 2; ++i) {
        const AMOVIESETUP_PIN& p = f.lpPin[i];
        SCOPED_TRACE(i);
        EXPECT_STREQ(p.strName, pins[i].name);
        EXPECT_EQ(p.bRendered, FALSE);
        EXPECT_EQ(p.bOutput, pins[i].output);
        EXPECT_EQ(p.bZero, FALSE);
        EXPECT_EQ(p.bMany, FALSE);
        EXPECT_TRUE(*p.clsConnectsToFilter == CLSID_NULL);
        EXPECT_STREQ(p.strConnectsToPin, pins[i].connectsTo);
        ASSERT_EQ(p.nMediaTypes, 1u);
        EXPECT_TRUE(*p.lpMediaType[0].clsMajorType == MEDIATYPE_Audio);
        EXPECT_TRUE(*p.lpMediaType[0].clsMinorType == *pins[i].sub);
    }
}

}  // namespace
