/*
 * Connects the DVD subpicture input pin to its SubpictureDecoder. Packs from Receive and calls
 * through the property set update the decoder under stateLock_. The filter's frame delivery calls
 * composite to advance due units and draw them onto the frame. Output geometry is read under
 * outputSettingsLock by currentLayout and currentTarget, and that lock is released before
 * stateLock_ is taken. The filter ends its output only once every connected input has reached end
 * of stream.
 */
#include "video/filter/subpicture_pin.h"

#include <new>

#include "video/engine/video_decoder.h"
#include "video/filter/filter_records.h"
#include "video/filter/video_decoder_filter.h"
#include "video/filter/video_decoder_identity.h"

namespace {

// What the output side says now, read under its lock (and released before
// the pin's lock is taken).
vfilter::SpuPictureLayout currentLayout() {
    CAutoLock lock(&outputSettingsLock);
    // The picture layout is the row pitch in pixels (after the stride adjustment) and the input
    // picture's height.
    return vfilter::SpuPictureLayout{vfilter::rowPitchInPixels(outputGeometry, presentationSettings.strideAdjust),
                                     inputPictureFormat.height};
}

vfilter::SpuFrameTarget currentTarget(BYTE* frame, size_t size) {
    CAutoLock lock(&outputSettingsLock);
    return vfilter::SpuFrameTarget{frame,
                                   size,
                                   outputGeometry.outputFormat,
                                   vfilter::rowPitchInBytes(outputGeometry, presentationSettings.strideAdjust),
                                   vfilter::outputBytesPerPixel(outputGeometry),
                                   outputGeometry.flipActive,
                                   inputPictureFormat.width,
                                   inputPictureFormat.height,
                                   mpeg2::cpuLevel()};
}

}  // namespace

SubpictureInputPin::SubpictureInputPin(VideoDecoderFilter* filter, HRESULT* phr)
    : CTransformInputPin(nullptr, filter, phr, kSubpictureInPinName),
      decoder_(filter),
      state_(new (std::nothrow) vfilter::SubpictureDecoder) {
    if (!state_) {
        if (phr) *phr = E_OUTOFMEMORY;
        return;
    }
    // reset is reached only when the allocation succeeded.
    state_->reset();
}

STDMETHODIMP SubpictureInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), ppv);
    return CTransformInputPin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP SubpictureInputPin::QueryId(LPWSTR* id) { return CTransformInputPin::QueryId(id); }

HRESULT SubpictureInputPin::CheckMediaType(const CMediaType* type) {
    // Only DVD subpicture packs are accepted. Each accepted type calls typeAccepted, which the
    // decoder tests show turns the composite switch back on.
    if (type->majortype != MEDIATYPE_DVD_ENCRYPTED_PACK || type->subtype != MEDIASUBTYPE_DVD_SUBPICTURE)
        return E_INVALIDARG;
    CAutoLock lock(&stateLock_);
    state_->typeAccepted();
    return S_OK;
}

STDMETHODIMP SubpictureInputPin::Receive(IMediaSample* sample) {
    BYTE* data = nullptr;
    // A sample without data is skipped but still answered with S_OK, so the upstream keeps
    // delivering.
    if (!sample || FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long actual = sample->GetActualDataLength();
    if (actual <= 0) return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timeResult = sample->GetTime(&start, &stop);
    // VFW_S_NO_STOP_TIME still carries a start time. Any other answer sends the pack untimed, and
    // the timing tests show an untimed unit takes effect at once.
    const bool timed = timeResult == S_OK || timeResult == VFW_S_NO_STOP_TIME;
    // The layout is read before stateLock_ is taken, so the two locks are never held together.
    const vfilter::SpuPictureLayout layout = currentLayout();
    {
        CAutoLock lock(&stateLock_);
        state_->receivePack(data, static_cast<size_t>(actual), layout, timed ? &start : nullptr);
    }
    // A still shows what changed at the still timer's next tick.
    decoder_->subpictureChanged();
    return S_OK;
}

STDMETHODIMP SubpictureInputPin::EndOfStream() {
    {
        CAutoLock lock(&stateLock_);
        state_->clearHighlightAndDisplay();
    }
    // stateLock_ has already been released before the filter's receive lock is taken.
    CAutoLock receiveLock(&m_pTransformFilter->m_csReceive);
    HRESULT hr = CheckStreaming();
    // The filter's output does not end here unless the video input has also ended.
    if (hr == S_OK) hr = decoder_->subpictureEndOfStream();
    return hr;
}

STDMETHODIMP SubpictureInputPin::EndFlush() {
    {
        CAutoLock lock(&stateLock_);
        state_->clearHighlightAndDisplay();
        // Dropping the waiting units keeps units timed before the flush from appearing afterwards.
        state_->dropPending();
    }
    return CTransformInputPin::EndFlush();
}

STDMETHODIMP SubpictureInputPin::Set(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size) {
    if (set != AM_KSPROPSETID_DvdSubPic) return E_PROP_SET_UNSUPPORTED;
    // The set has palette, highlight and composite switch, numbered up to COMPOSIT_ON, and any
    // higher id is refused.
    if (id > AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON) return E_PROP_ID_UNSUPPORTED;
    if (!data) return E_POINTER;
    const HRESULT hr = setProperty(id, data, size);
    // Only a change that succeeded asks the filter to redraw.
    if (hr == S_OK) decoder_->subpictureChanged();
    return hr;
}

HRESULT SubpictureInputPin::setProperty(DWORD id, LPVOID data, DWORD size) {
    CAutoLock lock(&stateLock_);
    switch (id) {
        case AM_PROPERTY_DVDSUBPIC_PALETTE: return state_->setPalette(data, size) ? S_OK : E_INVALIDARG;
        case AM_PROPERTY_DVDSUBPIC_HLI: return state_->setHighlight(data, size) ? S_OK : E_INVALIDARG;
        default:
            // Only COMPOSIT_ON reaches this point, because Set refuses higher ids. Its value is a
            // 32-bit word.
            if (size < vfilter::kSpuCompositeBytes) return E_INVALIDARG;
            state_->setComposite(*static_cast<const uint32_t*>(data));
            return S_OK;
    }
}

STDMETHODIMP SubpictureInputPin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size, DWORD* returned) {
    if (set != AM_KSPROPSETID_DvdSubPic) return E_PROP_SET_UNSUPPORTED;
    if (id != AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON) return E_PROP_ID_UNSUPPORTED;
    if (!data) return E_POINTER;
    // The returned size is zeroed first, so a call that fails on size reports no bytes.
    if (returned) *returned = 0;
    if (size < vfilter::kSpuCompositeBytes) return E_INVALIDARG;
    CAutoLock lock(&stateLock_);
    *static_cast<uint32_t*>(data) = state_->show.compositeOn;
    if (returned) *returned = vfilter::kSpuCompositeBytes;
    return S_OK;
}

STDMETHODIMP SubpictureInputPin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    if (set != AM_KSPROPSETID_DvdSubPic) return E_PROP_SET_UNSUPPORTED;
    if (id > AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON) return E_PROP_ID_UNSUPPORTED;
    if (!support) return E_POINTER;
    *support = id == AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON ? KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET
                                                       : KSPROPERTY_SUPPORT_SET;
    return S_OK;
}

void SubpictureInputPin::composite(BYTE* frame, size_t size, REFERENCE_TIME frameStart) {
    if (!frame || !IsConnected()) return;
    const vfilter::SpuFrameTarget target = currentTarget(frame, size);
    const vfilter::SpuPictureLayout layout = currentLayout();
    // A re-delivered still frame has no time of its own: what is due by
    // now on the clock is due on it.
    REFERENCE_TIME now = frameStart;
    // A frame start of 0 marks a re-delivered still, which takes the filter's stream time instead.
    // If that time is not available, nothing is advanced and the current state is drawn as it is.
    const bool known = frameStart != 0 || SUCCEEDED(decoder_->StreamTime(now));
    CAutoLock lock(&stateLock_);
    if (known) state_->advance(now, layout);
    state_->composite(target, frameStart);
}

// The filter's side: where frames meet the subpicture, and the end of the
// output once every connected input has ended.

void VideoDecoderFilter::compositeSubpicture(BYTE* frame, size_t size, REFERENCE_TIME frameStart) {
    // Without a subpicture pin, frames pass through untouched.
    if (subpicturePin) subpicturePin->composite(frame, size, frameStart);
}

HRESULT VideoDecoderFilter::subpictureEndOfStream() {
    subpictureInputEnded = true;
    return endOutputWhenInputsHaveEnded();
}

HRESULT VideoDecoderFilter::endOutputWhenInputsHaveEnded() {
    // A DVD may end its subpicture stream long before its video: the output
    // ends only when every connected input has, so no frame is lost.
    const bool videoDone = videoInputEnded || !m_pInput || !m_pInput->IsConnected();
    const bool subpictureDone = subpictureInputEnded || !subpicturePin || !subpicturePin->IsConnected();
    // outputEnded keeps CTransformFilter::EndOfStream from being sent a second time when the other
    // input ends later.
    if (!videoDone || !subpictureDone || outputEnded) return S_OK;
    outputEnded = true;
    return CTransformFilter::EndOfStream();
}

// All three flags are cleared so that the next run can end its output again.
void VideoDecoderFilter::rearmEndOfStream() { videoInputEnded = subpictureInputEnded = outputEnded = false; }
