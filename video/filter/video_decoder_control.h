// IVideoDecoderControl: the private interface through which the host adjusts
// the video decoder while it runs, and FrameCallback, which the decoder
// calls after each frame it delivers on the streaming road.
#pragma once

#include <windows.h>
#include <unknwn.h>

// The three plane pointers {Y, Cb, Cr} of a 4:2:0 frame; luma rows the
// picture width apart, chroma half as wide and half as high.
typedef BYTE** VideoFramePlanes;

// planes, picture width, picture height, aspect X, aspect Y.
typedef void(CALLBACK* FrameCallback)(VideoFramePlanes planes, LONG width, LONG height, LONG aspectX, LONG aspectY);

// Returned by the class factory while another instance of the filter in this
// process owns the decoding engine (one decoding instance per process).
constexpr HRESULT E_VIDEO_DECODER_IN_USE = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0xA101);

// {D4C4A372-2FCC-4B3D-8E5D-551E7DCE4C07}
extern "C" const IID IID_IVideoDecoderControl;

struct IVideoDecoderControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getBrightness(signed char* brightness) = 0;
    virtual HRESULT STDMETHODCALLTYPE setBrightness(BYTE brightness) = 0;
    virtual HRESULT STDMETHODCALLTYPE getDeinterlaceMode(LONG* mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE setDeinterlaceMode(LONG mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE getFilmDetection(LONG* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE setFilmDetection(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE getAspectOverride(LONG* enabled, LONG* aspectX, LONG* aspectY) = 0;
    virtual HRESULT STDMETHODCALLTYPE setAspectOverride(LONG enabled, LONG aspectX, LONG aspectY) = 0;
    virtual HRESULT STDMETHODCALLTYPE getSourceRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE setSourceRect(const RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE getTargetRect(RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE setTargetRect(const RECT* rect) = 0;
    // planes points to an array of three pointers that receives a copy of the
    // frame to display, which stays valid until the next call.
    virtual HRESULT STDMETHODCALLTYPE getCurrentFrame(BYTE** planes, LONG* width, LONG* height, LONG* aspectX,
                                                      LONG* aspectY) = 0;
    virtual HRESULT STDMETHODCALLTYPE setFrameCallback(FrameCallback callback) = 0;
    virtual HRESULT STDMETHODCALLTYPE enableClosedCaptions(BOOL enable) = 0;
    virtual HRESULT STDMETHODCALLTYPE getContrast(BYTE* contrast) = 0;
    virtual HRESULT STDMETHODCALLTYPE setContrast(BYTE contrast) = 0;
    virtual HRESULT STDMETHODCALLTYPE getFlip(BYTE* flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE setFlip(BYTE flip) = 0;
    virtual HRESULT STDMETHODCALLTYPE getStrideAdjust(LONG* bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE setStrideAdjust(LONG bytes) = 0;
    virtual HRESULT STDMETHODCALLTYPE arePinsConnected(BYTE* connected) = 0;
};
