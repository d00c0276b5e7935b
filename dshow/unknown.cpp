/*
 * Implements the inner IUnknown that aggregation needs, with an interlocked reference count that
 * starts at zero. A module-wide count of live objects goes up when each CUnknown is built and down
 * when it is destroyed. The owner is the outer unknown when one is given, else the object's own
 * non-delegating interface, so DECLARE_IUNKNOWN calls reach these methods when not aggregated.
 */
#include "unknown.h"

namespace {
volatile LONG activeObjects = 0;
}

CUnknown::CUnknown(LPCTSTR, IUnknown* outer, HRESULT*)
    : owner_(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {
    IncrementObjectCount();
}

CUnknown::~CUnknown() { DecrementObjectCount(); }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown) {
        return GetInterface(reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this)), ppv);
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_cRef)); }

// The count starts at 0, so the first AddRef gives 1 and the Release that brings it back to 0
// deletes the object.
ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    LONG left = InterlockedDecrement(&m_cRef);
    if (left == 0) {
        // Keep the count above zero while destroying, so that a destructor that
        // briefly takes and drops a reference does not delete twice.
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(left);
}

LONG CUnknown::ObjectCount() { return activeObjects; }
void CUnknown::IncrementObjectCount() { InterlockedIncrement(&activeObjects); }
void CUnknown::DecrementObjectCount() { InterlockedDecrement(&activeObjects); }

// The reference is taken through the pointer given, so for an interface declared with
// DECLARE_IUNKNOWN it lands on the owner.
HRESULT GetInterface(IUnknown* unknown, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = unknown;
    unknown->AddRef();
    return S_OK;
}
