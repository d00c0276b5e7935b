// "Subpicture In": DVD subpicture packs from the navigator, and the DVD
// subpicture property set (palette, button highlight, composite switch).
//
// Hand-over between threads: every use of the decoded state - a pack, a
// property call, an end of stream or flush, and the drawing of a frame on
// the delivering thread - runs under the pin's own lock, which is taken
// last and never held while another lock is taken. A unit is decoded in
// one go when its last byte arrives, so a frame sees either the old or the
// new list, area and colour tables, never a mixture.
#pragma once

#include <memory>

#include "dshow/base_classes.h"
#include "video/filter/subpicture/subpicture_decoder.h"

class VideoDecoderFilter;

class SubpictureInputPin : public CTransformInputPin, public IKsPropertySet {
public:
    SubpictureInputPin(VideoDecoderFilter* filter, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // "In", as "Video In" answers; FindPin("In") finds "Video In" first.
    STDMETHODIMP QueryId(LPWSTR* id) override;

    HRESULT CheckMediaType(const CMediaType* type) override;
    // Gathers and decodes on the upstream subpicture thread; takes none of
    // the filter's locks and always answers S_OK.
    STDMETHODIMP Receive(IMediaSample* sample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;

    // IKsPropertySet
    STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data, DWORD size) override;
    STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data, DWORD size,
                     DWORD* returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    // Draws onto a delivered frame (its first byte) starting at frameStart
    // (0 for a re-delivered still frame).
    void composite(BYTE* frame, size_t size, REFERENCE_TIME frameStart);

private:
    HRESULT setProperty(DWORD id, LPVOID data, DWORD size);

    VideoDecoderFilter* decoder_;
    CCritSec stateLock_;
    std::unique_ptr<vfilter::SubpictureDecoder> state_;
};
