// The filter-mapper half of registration, apart from the template table so
// that a filter's IAMovieSetup can use it without one.
#include <dshow.h>

#include <vector>

#include "registration.h"

// Registers or unregisters one filter through a filter mapper that is created for the call and
// released before returning on either path. To register, each setup pin is copied field by field
// into the REGFILTERPINS array that a version 1 REGFILTER2 carries. Names and media type arrays
// are pointed at, not copied, so the setup table has to stay valid through RegisterFilter.
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& filter, BOOL doRegister) {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    // A mapper that cannot be created returns its error, and nothing is registered or
    // unregistered.
    if (FAILED(hr)) return hr;
    if (doRegister) {
        // The vector holds the converted pins until RegisterFilter returns; with zero pins, rgPins
        // is passed as null instead of an empty vector's data().
        std::vector<REGFILTERPINS> pins(filter.nPins);
        for (UINT i = 0; i < filter.nPins; ++i) {
            const AMOVIESETUP_PIN& pin = filter.lpPin[i];
            // The cast only drops const: the two structures have the same layout, and the setup
            // name is declared const so tables can use string literals.
            pins[i].strName = const_cast<LPWSTR>(pin.strName);
            pins[i].bRendered = pin.bRendered;
            pins[i].bOutput = pin.bOutput;
            pins[i].bZero = pin.bZero;
            pins[i].bMany = pin.bMany;
            pins[i].clsConnectsToFilter = pin.clsConnectsToFilter;
            pins[i].strConnectsToPin = pin.strConnectsToPin;
            pins[i].nMediaTypes = pin.nMediaTypes;
            pins[i].lpMediaType = pin.lpMediaType;
        }
        REGFILTER2 description{};
        description.dwVersion = 1;
        description.dwMerit = filter.dwMerit;
        description.cPins = filter.nPins;
        description.rgPins = pins.empty() ? nullptr : pins.data();
        hr = mapper->RegisterFilter(*filter.clsID, filter.strName, nullptr, nullptr, nullptr, &description);
    } else {
        hr = mapper->UnregisterFilter(nullptr, nullptr, *filter.clsID);
        // Not registered is as good as unregistered.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) hr = S_OK;
    }
    // Reached from both branches, so hr carries the mapper's result, or S_OK for a filter that was
    // not registered.
    mapper->Release();
    return hr;
}
