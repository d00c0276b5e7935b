// Reference counts, aggregation and unloading of a filter library built on
// the class layer, through its exported class factory.
#include <cwchar>

#include "test_support.h"

namespace {

class LibraryTest : public ComTest {
protected:
    // Each test gets COM set up by ComTest and a newly loaded library; a load failure stops the
    // test before any export is called.
    void SetUp() override {
        ComTest::SetUp();
        ASSERT_TRUE(library.load()) << "cannot load the test filter library";
    }
    TestTransformLibrary library;
};

// An outer object that aggregates the filter and counts its own references.
class Outer : public IUnknown {
public:
    // Outer keeps the identity and passes every other interface to the inner object, so any
    // interface obtained from the filter must lead back here for IID_IUnknown.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        // Everything else is the inner object's.
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++refs); }
    // Nothing is deleted, because the object lives on the test's stack; refs only records how the
    // aggregated filter counts on it.
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--refs); }

    IUnknown* inner = nullptr;  // the filter's non-delegating unknown
    // The count starts at 1 for the test's own reference, and each expectation compares against
    // that baseline.
    long refs = 1;
};

TEST_F(LibraryTest, UnloadsOnlyWhenFactoriesObjectsAndLocksAreGone) {
    // Nothing has been handed out yet, so the library may unload.
    EXPECT_EQ(library.canUnloadNow(), S_OK);

    ComPtr<IClassFactory> factory;
    ASSERT_EQ(library.getClassObject(CLSID_PassThroughTransform, IID_IClassFactory, factory.outVoid()), S_OK);
    EXPECT_EQ(library.canUnloadNow(), S_FALSE) << "a live class factory keeps the library";

    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.outVoid()), S_OK);
    // Releasing the factory leaves the filter as the only thing keeping the library loaded.
    factory.reset();
    EXPECT_EQ(library.canUnloadNow(), S_FALSE) << "a live filter keeps the library";

    {
        // Pins and enumerators handed out hold the filter, and are counted too.
        ComPtr<IEnumPins> pins;
        // The pin enumerator is held in the inner scope so that destroying it at the closing brace
        // is what releases the filter's last holder.
        ASSERT_EQ(filter->EnumPins(pins.out()), S_OK);
        IPin* got[3] = {};
        ULONG fetched = 0;
        // Asking for three pins when there are two gives S_FALSE with fetched set to 2.
        EXPECT_EQ(pins->Next(3, got, &fetched), S_FALSE);
        ASSERT_EQ(fetched, 2u);
        ComPtr<IEnumMediaTypes> types;
        EXPECT_EQ(got[0]->EnumMediaTypes(types.out()), S_OK);
        // Dropping the test's filter reference leaves the pins and the two enumerators as the
        // filter's only holders.
        filter.reset();
        EXPECT_EQ(library.canUnloadNow(), S_FALSE);
        types.reset();
        got[0]->Release();
        got[1]->Release();
        EXPECT_EQ(library.canUnloadNow(), S_FALSE) << "the enumerator still holds the filter";
    }
    // Leaving the scope destroyed the pin enumerator, the last holder of the filter, and with it
    // the library's last object.
    EXPECT_EQ(library.canUnloadNow(), S_OK);

    ASSERT_EQ(library.getClassObject(CLSID_PassThroughTransform, IID_IClassFactory, factory.outVoid()), S_OK);
    // The server lock outlives the factory that took it, and LockServer(FALSE) through a second
    // factory object balances it.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(library.canUnloadNow(), S_FALSE) << "a server lock keeps the library";
    ASSERT_EQ(library.getClassObject(CLSID_PassThroughTransform, IID_IClassFactory, factory.outVoid()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

TEST_F(LibraryTest, ClassObjectRefusesUnknownClassesAndInterfaces) {
    ComPtr<IUnknown> object;
    EXPECT_EQ(library.getClassObject(CLSID_FilterGraph, IID_IClassFactory, object.outVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    // The class object is a factory rather than a filter, so asking it for IBaseFilter fails and
    // leaves the out pointer null.
    EXPECT_EQ(library.getClassObject(CLSID_PassThroughTransform, IID_IBaseFilter, object.outVoid()), E_NOINTERFACE);
    EXPECT_FALSE(object);
    ComPtr<IUnknown> unknownFactory;
    // Asking the class object for IUnknown succeeds, and releasing that factory must leave nothing
    // counted against unloading.
    EXPECT_EQ(library.getClassObject(CLSID_PassThroughTransform, IID_IUnknown, unknownFactory.outVoid()), S_OK);
    unknownFactory.reset();
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

TEST_F(LibraryTest, AggregatedFilterDelegatesToItsOuterObject) {
    Outer outer;
    // Inside an aggregate only the inner IUnknown may be asked for.
    ComPtr<IBaseFilter> refused;
    // With an outer unknown only IUnknown may be requested, and the refused attempt must leave the
    // outer count untouched.
    EXPECT_EQ(library.create(&outer, IID_IBaseFilter, refused.outVoid()), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(outer.refs, 1);

    // outer.inner receives the non-delegating unknown, whose references count on the inner object
    // itself.
    ASSERT_EQ(library.create(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    EXPECT_EQ(outer.refs, 1) << "creating the inner object must not count on the outer one";

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    // Every other interface of the inner object delegates AddRef to the outer object, so the count
    // goes from 1 to 2.
    EXPECT_EQ(outer.refs, 2) << "an interface of the inner object counts on the outer one";

    IUnknown* identity = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // QueryInterface for IUnknown through the filter ends up in Outer::QueryInterface, which
    // returns the outer object itself.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer)) << "the aggregate has one identity";
    identity->Release();

    IPassThroughStats* stats = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IPassThroughStats, reinterpret_cast<void**>(&stats)), S_OK);
    EXPECT_EQ(outer.refs, 3);
    stats->Release();

    IPin* pin = nullptr;
    ASSERT_EQ(filter->FindPin(L"In", &pin), S_OK);
    // Identity and stats were each taken and released, which leaves the count at 2; the pin's
    // reference adds one more to reach 3.
    EXPECT_EQ(outer.refs, 3) << "a pin's references are its filter's, and so the outer object's";
    PIN_INFO info{};
    ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
    EXPECT_EQ(outer.refs, 4);
    info.pFilter->Release();
    pin->Release();
    filter->Release();
    // Releasing the filter from PIN_INFO, the pin and the filter takes the count from 4 back down
    // to the test's own 1.
    EXPECT_EQ(outer.refs, 1);

    // The inner object is still alive through outer.inner, so the library must stay loaded.
    EXPECT_EQ(library.canUnloadNow(), S_FALSE);
    EXPECT_EQ(outer.inner->Release(), 0u) << "the outer object holds the only inner reference";
    outer.inner = nullptr;
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

TEST_F(LibraryTest, FilterStartsWithOneReferenceThatPinsShare) {
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    // AddRef returns the new count, so 2 shows that creation left exactly one reference.
    EXPECT_EQ(filter->AddRef(), 2u);
    IPin* pin = nullptr;
    ASSERT_EQ(filter->FindPin(L"Out", &pin), S_OK);
    // The pin counts on its filter: FindPin raised the count to 3 and this AddRef raises it to 4.
    EXPECT_EQ(pin->AddRef(), 4u);
    EXPECT_EQ(pin->Release(), 3u);
    pin->Release();
    // Both pin references are gone by now, leaving the test's two filter references, 2 going to 1
    // and then 0.
    EXPECT_EQ(filter->Release(), 1u);
    EXPECT_EQ(filter->Release(), 0u);
    EXPECT_EQ(library.canUnloadNow(), S_OK);
}

TEST_F(LibraryTest, TransformPinsAnswerTheirIdsDirectionsAndUnconnectedState) {
    ComPtr<IBaseFilter> filter;
    ASSERT_EQ(library.create(nullptr, IID_IBaseFilter, filter.outVoid()), S_OK);
    CLSID clsid{};
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_PassThroughTransform);

    struct Expected {
        const wchar_t* id;
        const wchar_t* name;
        PIN_DIRECTION direction;
    };
    for (Expected expected :
         {Expected{L"In", L"XForm In", PINDIR_INPUT}, Expected{L"Out", L"XForm Out", PINDIR_OUTPUT}}) {
        SCOPED_TRACE(::testing::Message() << "pin " << (expected.direction == PINDIR_INPUT ? "in" : "out"));
        ComPtr<IPin> pin;
        ASSERT_EQ(filter->FindPin(expected.id, pin.out()), S_OK);
        LPWSTR id = nullptr;
        ASSERT_EQ(pin->QueryId(&id), S_OK);
        EXPECT_STREQ(id, expected.id);
        // QueryId allocates the string with the COM task allocator, so the caller must free it.
        CoTaskMemFree(id);
        PIN_INFO info{};
        ASSERT_EQ(pin->QueryPinInfo(&info), S_OK);
        EXPECT_STREQ(info.achName, expected.name);
        EXPECT_EQ(info.dir, expected.direction);
        EXPECT_EQ(info.pFilter, filter.get());
        // QueryPinInfo adds a reference to the filter it returns, and that reference must be
        // released.
        info.pFilter->Release();
        ComPtr<IPin> peer;
        EXPECT_EQ(pin->ConnectedTo(peer.out()), VFW_E_NOT_CONNECTED);
        AM_MEDIA_TYPE type;
        EXPECT_EQ(pin->ConnectionMediaType(&type), VFW_E_NOT_CONNECTED);
    }

    ComPtr<IPin> output;
    ASSERT_EQ(filter->FindPin(L"Out", output.out()), S_OK);
    // Before the input is connected the output has nothing to offer or accept.
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(output->EnumMediaTypes(types.out()), S_OK);
    AM_MEDIA_TYPE* first = nullptr;
    ULONG fetched = 0;
    // An empty enumeration returns S_FALSE and fetches nothing.
    EXPECT_EQ(types->Next(1, &first, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    CMediaType video = rgb32VideoType(64, 48, 400000);
    EXPECT_EQ(output->QueryAccept(&video), S_FALSE);
    // Seeking is answered by the output pin and needs a connected input.
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(output->QueryInterface(IID_IMediaSeeking, seeking.outVoid()), S_OK);
    LONGLONG duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL);
    ComPtr<IPin> missing;
    // FindPin matches the pin id, not the display name, so "XForm In" is not found.
    EXPECT_EQ(filter->FindPin(L"XForm In", missing.out()), VFW_E_NOT_FOUND);

    // Streaming calls on unconnected pins are refused, and output pins take
    // none of the calls that only travel downstream into input pins.
    ComPtr<IPin> input;
    ASSERT_EQ(filter->FindPin(L"In", input.out()), S_OK);
    EXPECT_EQ(input->BeginFlush(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(input->EndFlush(), VFW_E_NOT_CONNECTED);
    EXPECT_EQ(input->EndOfStream(), VFW_E_NOT_CONNECTED);
    ComPtr<IMemInputPin> memInput;
    ASSERT_EQ(input->QueryInterface(IID_IMemInputPin, memInput.outVoid()), S_OK);
    ComPtr<IMemAllocator> allocator;
    // GetAllocator succeeds even on an unconnected input pin.
    ASSERT_EQ(memInput->GetAllocator(allocator.out()), S_OK) << "an input pin offers the system allocator";
    EXPECT_EQ(output->EndOfStream(), E_UNEXPECTED);
    EXPECT_EQ(output->BeginFlush(), E_UNEXPECTED);
    EXPECT_EQ(output->EndFlush(), E_UNEXPECTED);
    ComPtr<IMemInputPin> notOnOutput;
    EXPECT_EQ(output->QueryInterface(IID_IMemInputPin, notOnOutput.outVoid()), E_NOINTERFACE);

    // State changes of an unconnected transform are plain bookkeeping.
    FILTER_STATE state;
    EXPECT_EQ(filter->Pause(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(filter->Run(0), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(filter->Stop(), S_OK);
    EXPECT_EQ(filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
    PassThroughCounts counts{};
    ComPtr<IPassThroughStats> stats;
    ASSERT_EQ(filter->QueryInterface(IID_IPassThroughStats, stats.outVoid()), S_OK);
    stats->GetCounts(&counts);
    // The Pause, Run and Stop above must not have started streaming, and the stats interface
    // counts any start.
    EXPECT_EQ(counts.startStreaming, 0) << "no streaming without both pins connected";
}

}  // namespace
