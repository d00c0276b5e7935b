// A renderer and a decoder that hand out prepared pictures, for the cases a
// real graph cannot be made to show (YUV images, no picture, odd sizes).
#pragma once

#include <windows.h>
#include <control.h>

#include <cstring>
#include <vector>

#include "video/filter/video_decoder_control.h"

// Stands in for a renderer: only GetCurrentImage and GetVideoSize answer, from the public fields.
// Every other member returns E_NOTIMPL, and QueryInterface refuses every interface, so code under
// test reaches it only through the pointer it is handed.
class FakeRenderer : public IBasicVideo {
public:
    // The packed image GetCurrentImage hands out; empty: the call fails.
    std::vector<uint8_t> image;
    // Counts every GetCurrentImage call, failing ones included, so a test can show the renderer
    // was never asked.
    int imageCalls = 0;
    // As Wine's renderer: no size without a buffer; the picture size instead.
    bool refuseSizeQuery = false;
    // GetVideoSize fails while videoWidth is zero; videoHeight alone is not checked.
    long videoWidth = 0, videoHeight = 0;

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts that never reach zero: the fake lives as a member or local of its test and is
    // never freed through Release.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP get_AvgTimePerFrame(REFTIME*) override { return E_NOTIMPL; }
// Each expansion declares one property getter (or, with the macro below, setter) that only returns
// E_NOTIMPL.
#define FAKE_LONG_PROPERTY(name) \
    STDMETHODIMP get_##name(long*) override { return E_NOTIMPL; }
#define FAKE_LONG_PUT(name) \
    STDMETHODIMP put_##name(long) override { return E_NOTIMPL; }
    FAKE_LONG_PROPERTY(BitRate)
    FAKE_LONG_PROPERTY(BitErrorRate)
    FAKE_LONG_PROPERTY(VideoWidth)
    FAKE_LONG_PROPERTY(VideoHeight)
    FAKE_LONG_PUT(SourceLeft)
    FAKE_LONG_PROPERTY(SourceLeft)
    FAKE_LONG_PUT(SourceWidth)
    FAKE_LONG_PROPERTY(SourceWidth)
    FAKE_LONG_PUT(SourceTop)
    FAKE_LONG_PROPERTY(SourceTop)
    FAKE_LONG_PUT(SourceHeight)
    FAKE_LONG_PROPERTY(SourceHeight)
    FAKE_LONG_PUT(DestinationLeft)
    FAKE_LONG_PROPERTY(DestinationLeft)
    FAKE_LONG_PUT(DestinationWidth)
    FAKE_LONG_PROPERTY(DestinationWidth)
    FAKE_LONG_PUT(DestinationTop)
    FAKE_LONG_PROPERTY(DestinationTop)
    FAKE_LONG_PUT(DestinationHeight)
    FAKE_LONG_PROPERTY(DestinationHeight)
#undef FAKE_LONG_PROPERTY
#undef FAKE_LONG_PUT
    STDMETHODIMP SetSourcePosition(long, long, long, long) override { return E_NOTIMPL; }
    STDMETHODIMP GetSourcePosition(long*, long*, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultSourcePosition() override { return E_NOTIMPL; }
    STDMETHODIMP SetDestinationPosition(long, long, long, long) override { return E_NOTIMPL; }
    STDMETHODIMP GetDestinationPosition(long*, long*, long*, long*) override { return E_NOTIMPL; }
    STDMETHODIMP SetDefaultDestinationPosition() override { return E_NOTIMPL; }
    STDMETHODIMP GetVideoSize(long* w, long* h) override {
        if (!videoWidth) return E_NOTIMPL;
        *w = videoWidth, *h = videoHeight;
        return S_OK;
    }
    STDMETHODIMP GetVideoPaletteEntries(long, long, long*, long*) override { return E_NOTIMPL; }
    // Two-call protocol: with a null dib it reports the image length in *size. With a buffer,
    // *size must be at least that length or the call fails with E_OUTOFMEMORY; exactly
    // image.size() bytes are copied and *size is left as given. A 40-byte header with 32 x 16
    // pixels of 24 bits is 40 + 1536 = 1576 bytes, so a *size of 1000 fails.
    STDMETHODIMP GetCurrentImage(long* size, long* dib) override {
        ++imageCalls;
        // With no image both forms of the call fail, after the call has been counted.
        if (image.empty()) return E_FAIL;
        if (!dib) {
            // Makes the size query fail, so a caller must offer a buffer of its own choosing.
            if (refuseSizeQuery) return E_POINTER;
            *size = static_cast<long>(image.size());
            return S_OK;
        }
        if (*size < static_cast<long>(image.size())) return E_OUTOFMEMORY;
        memcpy(dib, image.data(), image.size());
        return S_OK;
    }
    STDMETHODIMP IsUsingDefaultSource() override { return S_OK; }
    STDMETHODIMP IsUsingDefaultDestination() override { return S_OK; }
};

// Stands in for the decoder: only getCurrentFrame answers, from the public planes and sizes; every
// setting getter and setter returns E_NOTIMPL.
class FakeDecoder : public IVideoDecoderControl {
public:
    // The frame getCurrentFrame hands out, rows the picture width apart;
    // empty planes give null pointers, as the decoder does before a picture.
    std::vector<uint8_t> y, cb, cr;
    // Reported as set even when the planes are empty or smaller, so tests can pair any size with
    // missing planes.
    LONG width = 0, height = 0;

    // Fills each plane with one value: luma is w x h, and each chroma plane is (w / 2) x (h / 2)
    // rounded down. 720 x 480 gives 345600 luma bytes and 86400 per chroma plane; 64 x 31 gives 32
    // x 15 = 480.
    void setFrame(LONG w, LONG h, uint8_t luma, uint8_t u, uint8_t v) {
        width = w, height = h;
        y.assign(size_t(w) * h, luma);
        cb.assign(size_t(w / 2) * (h / 2), u);
        cr.assign(cb.size(), v);
    }

    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP getBrightness(signed char*) override { return E_NOTIMPL; }
    STDMETHODIMP setBrightness(BYTE) override { return E_NOTIMPL; }
    STDMETHODIMP getDeinterlaceMode(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP setDeinterlaceMode(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP getFilmDetection(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP setFilmDetection(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP getAspectOverride(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP setAspectOverride(LONG, LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP getSourceRect(RECT*) override { return E_NOTIMPL; }
    STDMETHODIMP setSourceRect(const RECT*) override { return E_NOTIMPL; }
    STDMETHODIMP getTargetRect(RECT*) override { return E_NOTIMPL; }
    STDMETHODIMP setTargetRect(const RECT*) override { return E_NOTIMPL; }
    // planes must hold three slots and is written unchecked; the size and aspect pointers may be
    // null. Aspect is always 4:3 and the result is always S_OK, even with no picture.
    STDMETHODIMP getCurrentFrame(BYTE** planes, LONG* w, LONG* h, LONG* aspectX, LONG* aspectY) override {
        planes[0] = y.empty() ? nullptr : y.data();
        planes[1] = cb.empty() ? nullptr : cb.data();
        planes[2] = cr.empty() ? nullptr : cr.data();
        if (w) *w = width;
        if (h) *h = height;
        if (aspectX) *aspectX = 4;
        if (aspectY) *aspectY = 3;
        return S_OK;
    }
    STDMETHODIMP setFrameCallback(FrameCallback) override { return E_NOTIMPL; }
    STDMETHODIMP enableClosedCaptions(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP getContrast(BYTE*) override { return E_NOTIMPL; }
    STDMETHODIMP setContrast(BYTE) override { return E_NOTIMPL; }
    STDMETHODIMP getFlip(BYTE*) override { return E_NOTIMPL; }
    STDMETHODIMP setFlip(BYTE) override { return E_NOTIMPL; }
    STDMETHODIMP getStrideAdjust(LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP setStrideAdjust(LONG) override { return E_NOTIMPL; }
    STDMETHODIMP arePinsConnected(BYTE*) override { return E_NOTIMPL; }
};
