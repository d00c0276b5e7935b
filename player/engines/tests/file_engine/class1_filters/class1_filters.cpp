// Test-only stand-ins, under the platform's class ids, for the Color Space
// Converter and the outside MPEG-1 filter that the file engine adds to
// class-1 graphs: filters without pins that record what is done to them.
// Only the class-1 file engine test registers them, in its own prefix.
#include "dshow/base_classes.h"
#include "player/engines/mpeg1_helper_control.h"
#include "class1_record.h"

namespace {

Class1Record record;

// Events past the array's capacity are dropped, so eventCount never exceeds it.
void note(Class1Event event) {
    if (record.eventCount < int(sizeof record.events / sizeof record.events[0]))
        record.events[record.eventCount++] = event;
}

CCritSec converterLock, helperLock;

class StandIn : public CBaseFilter, public IAMFilterMiscFlags {
public:
    StandIn(IUnknown* outer, CCritSec* lock, REFCLSID clsid, HRESULT* phr)
        : CBaseFilter(NAME("class-1 stand-in"), outer, lock, clsid, phr) {
        ++record.alive;
    }
    ~StandIn() override { --record.alive; }

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        // Not a renderer: the graph waits for no end of stream from us.
        if (riid == IID_IAMFilterMiscFlags) return GetInterface(static_cast<IAMFilterMiscFlags*>(this), ppv);
        return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
    }
    // No flags, so the renderer flag is not set.
    STDMETHODIMP_(ULONG) GetMiscFlags() override { return 0; }

    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
};

class ConverterStandIn final : public StandIn {
public:
    ConverterStandIn(IUnknown* outer, HRESULT* phr) : StandIn(outer, &converterLock, CLSID_ColorSpaceConverter, phr) {}
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        // A null graph means removal, so joining and leaving are recorded as different events.
        note(graph ? kConverterJoined : kConverterLeft);
        return CBaseFilter::JoinFilterGraph(graph, name);
    }
};

class HelperStandIn final : public StandIn, public IMpeg1HelperControl {
public:
    HelperStandIn(IUnknown* outer, HRESULT* phr) : StandIn(outer, &helperLock, CLSID_Mpeg1HelperFilter, phr) {}

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMpeg1HelperControl) {
            // Every query for the control interface is noted, whether it is granted or refused.
            note(record.helperRefusesControl ? kHelperControlRefused : kHelperControlGiven);
            if (record.helperRefusesControl) {
                *ppv = nullptr;
                // The out pointer was nulled just before, as COM expects on failure.
                return E_NOINTERFACE;
            }
            return GetInterface(static_cast<IMpeg1HelperControl*>(this), ppv);
        }
        return StandIn::NonDelegatingQueryInterface(riid, ppv);
    }
    STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        // Only joining can be refused; leaving, with a null graph, always reaches the base class.
        if (graph && record.helperRefusesGraph) {
            note(kHelperJoinRefused);
            // The base class never sees the refused graph, so the filter stays outside it.
            return E_FAIL;
        }
        note(graph ? kHelperJoined : kHelperLeft);
        return CBaseFilter::JoinFilterGraph(graph, name);
    }
    STDMETHODIMP getBrightness(signed char* value) override {
        ++record.brightnessCalls;
        *value = record.brightness;
        return S_OK;
    }
    STDMETHODIMP setBrightness(signed char value) override {
        ++record.brightnessCalls;
        record.brightness = value;
        return S_OK;
    }
};

CUnknown* CALLBACK createConverter(IUnknown* outer, HRESULT* phr) {
    // A refused creation returns null with E_FAIL and notes nothing, so no creation event appears.
    if (record.refuseConverter) {
        *phr = E_FAIL;
        return nullptr;
    }
    note(kConverterCreated);
    return new ConverterStandIn(outer, phr);
}

CUnknown* CALLBACK createHelper(IUnknown* outer, HRESULT* phr) {
    if (record.refuseHelper) {
        *phr = E_FAIL;
        return nullptr;
    }
    note(kHelperCreated);
    return new HelperStandIn(outer, phr);
}

}  // namespace

// Class-factory table for the base-class DLL code: each entry maps a class id to its creator.
CFactoryTemplate g_Templates[] = {
    {L"Color Space Converter", &CLSID_ColorSpaceConverter, createConverter, nullptr, nullptr},
    {L"MPEG-1 helper", &CLSID_Mpeg1HelperFilter, createHelper, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

// Registration and unregistration both go through the base classes using g_Templates.
STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }

// Unmangled export of the shared record, through which a test sets the refuse flags and reads
// events and counts.
extern "C" Class1Record* class1Record() { return &record; }
