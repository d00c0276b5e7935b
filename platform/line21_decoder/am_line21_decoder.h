// IAMLine21Decoder, the platform's interface of a Line 21 Decoder, with its
// enumerations: the mingw-w64 headers carry only its interface id.
#pragma once

#include <windows.h>
#include <dshow.h>

// Only one decoder level is defined, TC2, at zero.
enum AM_LINE21_CCLEVEL { AM_L21_CCLEVEL_TC2 = 0 };

// None is 0 and Caption1 through XDS run 1 to 5; DefChannel jumps to 10, making Invalid 11.
enum AM_LINE21_CCSERVICE {
    AM_L21_CCSERVICE_None = 0,
    AM_L21_CCSERVICE_Caption1,
    AM_L21_CCSERVICE_Caption2,
    AM_L21_CCSERVICE_Text1,
    AM_L21_CCSERVICE_Text2,
    AM_L21_CCSERVICE_XDS,
    AM_L21_CCSERVICE_DefChannel = 10,
    AM_L21_CCSERVICE_Invalid
};

enum AM_LINE21_CCSTATE { AM_L21_CCSTATE_Off = 0, AM_L21_CCSTATE_On };

// Opaque is 0 and Transparent 1, by default numbering.
enum AM_LINE21_DRAWBGMODE { AM_L21_DRAWBGMODE_Opaque, AM_L21_DRAWBGMODE_Transparent };

typedef AM_LINE21_CCLEVEL* PAM_LINE21_CCLEVEL;
typedef AM_LINE21_CCSERVICE* PAM_LINE21_CCSERVICE;
typedef AM_LINE21_CCSTATE* PAM_LINE21_CCSTATE;
typedef AM_LINE21_DRAWBGMODE* PAM_LINE21_DRAWBGMODE;

// {6E8D4A21-310C-11D0-B79A-00AA003767A7}, IID_IAMLine21Decoder.
struct IAMLine21Decoder : public IUnknown {
    // Pure virtual methods in vtable order: callers depend on this binary layout, so entries must
    // not be reordered or inserted.
    virtual HRESULT STDMETHODCALLTYPE GetDecoderLevel(AM_LINE21_CCLEVEL* level) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentService(AM_LINE21_CCSERVICE* service) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetCurrentService(AM_LINE21_CCSERVICE service) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetServiceState(AM_LINE21_CCSTATE* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetServiceState(AM_LINE21_CCSTATE state) = 0;
    // Get fills only a header, while Set takes a full BITMAPINFO, which may carry a colour table
    // after its header.
    virtual HRESULT STDMETHODCALLTYPE GetOutputFormat(LPBITMAPINFOHEADER format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputFormat(LPBITMAPINFO format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBackgroundColor(DWORD* colour) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBackgroundColor(DWORD colour) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRedrawAlways(LPBOOL always) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRedrawAlways(BOOL always) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDrawBackgroundMode(AM_LINE21_DRAWBGMODE* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDrawBackgroundMode(AM_LINE21_DRAWBGMODE mode) = 0;
};
