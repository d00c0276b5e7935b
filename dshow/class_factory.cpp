/*
 * Serves COM activation for the DLL. DllGetClassObject finds the first g_Templates entry with the
 * requested CLSID and returns a new CClassFactory bound to it. The factory's CreateInstance builds
 * objects through that entry. Live factories count as live objects, and together with the
 * LockServer count they decide DllCanUnloadNow. DllInitClasses runs each entry's optional init
 * hook.
 */
#include "class_factory.h"

#include <new>

namespace {
// A module-wide count changed by LockServer and read by DllCanUnloadNow.
volatile LONG serverLocks = 0;
}

// Each factory counts as a live object, so DllCanUnloadNow returns S_FALSE while any factory
// exists.
CClassFactory::CClassFactory(const CFactoryTemplate* entry) : entry_(entry) { CUnknown::IncrementObjectCount(); }

CClassFactory::~CClassFactory() { CUnknown::DecrementObjectCount(); }

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) CClassFactory::Release() {
    LONG left = InterlockedDecrement(&refs_);
    // The last Release deletes the factory.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object can only be asked for its inner IUnknown.
    if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
    HRESULT hr = S_OK;
    CUnknown* object = entry_->CreateInstance(outer, &hr);
    // A null object with a success code is reported as E_OUTOFMEMORY. An object returned with a
    // failure code is deleted directly, since no reference has been taken on it yet.
    if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete object;
        return hr;
    }
    // Hold a reference across the query, so a failed query frees the object.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL lock) {
    if (lock) {
        InterlockedIncrement(&serverLocks);
    } else {
        InterlockedDecrement(&serverLocks);
    }
    return S_OK;
}

LONG CClassFactory::LockCount() { return serverLocks; }

void WINAPI DllInitClasses(BOOL loading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        if (g_Templates[i].m_lpfnInit) g_Templates[i].m_lpfnInit(loading, g_Templates[i].m_ClsID);
    }
}

// Finds the module containing this function by its address, without changing the module's
// reference count; module stays null if the call fails.
HMODULE ThisModule() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &module);
    return module;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only IUnknown and IClassFactory are handed out.
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        if (!g_Templates[i].IsClassID(clsid)) continue;
        auto* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (!factory) return E_OUTOFMEMORY;
        HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// Unload is allowed only when both counts are zero.
STDAPI DllCanUnloadNow() { return (CUnknown::ObjectCount() == 0 && CClassFactory::LockCount() == 0) ? S_OK : S_FALSE; }
