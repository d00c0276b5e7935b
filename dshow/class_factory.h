// The class-factory template table of a filter library and the COM entry
// points over it. Each library defines g_Templates and g_cTemplates.
#pragma once

#include <windows.h>

#include "missing_declarations.h"
#include "unknown.h"

typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(IUnknown* outer, HRESULT* phr);
typedef void(CALLBACK* LPFNInitRoutine)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

    BOOL IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid; }
    CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) const { return m_lpfnNew(outer, phr); }
};

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// IClassFactory for one template; counts as a live object of the module.
class CClassFactory : public IClassFactory {
public:
    explicit CClassFactory(const CFactoryTemplate* entry);
    virtual ~CClassFactory();

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL lock) override;

    static LONG LockCount();

private:
    volatile LONG refs_ = 1;
    const CFactoryTemplate* entry_;
};

// Runs the initialisation routine of every template that has one; for a
// library's DllMain on process attach (TRUE) and detach (FALSE).
void WINAPI DllInitClasses(BOOL loading);

// The library's module handle, found from an address inside it.
HMODULE ThisModule();

// DllGetClassObject and DllCanUnloadNow are declared by <objbase.h> and
// defined in class_factory.cpp; a library exports them through its .def file.
