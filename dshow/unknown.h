// COM plumbing: the non-delegating IUnknown that makes aggregation work, and
// the module-wide object and lock counts behind DllCanUnloadNow.
#pragma once

#include <windows.h>
#include <unknwn.h>

// Object names are for debugging only and are not kept.
#ifndef NAME
#define NAME(x) TEXT(x)
#endif

// The inner IUnknown of an aggregatable object. Its three methods occupy the
// same vtable slots as IUnknown's, so a pointer to it can stand in for the
// object's own IUnknown when the object is created inside an aggregate.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown {
public:
    // outer is the controlling IUnknown when aggregated, else null.
    CUnknown(LPCTSTR objectName, IUnknown* outer, HRESULT* phr = nullptr);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    // The IUnknown that every interface of this object delegates to.
    IUnknown* GetOwner() const { return owner_; }

    // Live objects of this module (every CUnknown and class factory).
    static LONG ObjectCount();
    static void IncrementObjectCount();
    static void DecrementObjectCount();

protected:
    volatile LONG m_cRef = 0;

private:
    IUnknown* const owner_;
};

// Hands out an interface pointer with a reference.
HRESULT GetInterface(IUnknown* unknown, void** ppv);

// IUnknown methods of a class derived from CUnknown that implements COM
// interfaces: all three go to the controlling unknown.
#define DECLARE_IUNKNOWN                                                                                            \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override { return GetOwner()->QueryInterface(riid, ppv); } \
    STDMETHODIMP_(ULONG) AddRef() override { return GetOwner()->AddRef(); }                                         \
    STDMETHODIMP_(ULONG) Release() override { return GetOwner()->Release(); }
