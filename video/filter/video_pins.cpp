/*
 * Implements the four pins' negotiation hooks. The input pin passes each type it accepts on to the
 * filter. The video output pin lets the output format follow whatever type it is given. The
 * closed-caption pin registers itself while it exists and offers a single line-21 type, and only
 * once "Video In" is connected.
 */
#include "video/filter/video_pins.h"

#include "video/filter/closed_caption_delivery.h"
#include "video/filter/output_control.h"
#include "video/filter/video_decoder_filter.h"
#include "video/filter/video_decoder_identity.h"

VideoInputPin::VideoInputPin(VideoDecoderFilter* filter, HRESULT* phr)
    : CTransformInputPin(NAME("Video In"), filter, phr, kVideoInPinName), decoder_(filter) {}

// The base class checks and stores the type first, so the filter's setInputMediaType only ever
// sees a type that was accepted.
HRESULT VideoInputPin::SetMediaType(const CMediaType* type) {
    HRESULT hr = CTransformInputPin::SetMediaType(type);
    if (FAILED(hr)) return hr;
    return decoder_->setInputMediaType(type);
}

VideoOutputPin::VideoOutputPin(VideoDecoderFilter* filter, HRESULT* phr)
    : CTransformOutputPin(NAME("Video Out"), filter, phr, kVideoOutPinName) {}

// selectOutputFormat runs even when the base call fails, and the base result is still what is
// returned.
HRESULT VideoOutputPin::SetMediaType(const CMediaType* type) {
    HRESULT hr = CTransformOutputPin::SetMediaType(type);
    selectOutputFormat(type);
    return hr;
}

ClosedCaptionOutputPin::ClosedCaptionOutputPin(VideoDecoderFilter* filter, HRESULT* phr)
    : CTransformOutputPin(NAME("~Closed Caption Out"), filter, phr, kClosedCaptionOutPinName) {
    // Paired with the unregister in the destructor, so the registry never keeps a destroyed pin.
    registerClosedCaptionPin(this);
}

ClosedCaptionOutputPin::~ClosedCaptionOutputPin() { unregisterClosedCaptionPin(this); }

HRESULT ClosedCaptionOutputPin::GetMediaType(int position, CMediaType* type) {
    if (!m_pTransformFilter->m_pInput || !m_pTransformFilter->m_pInput->IsConnected()) return E_UNEXPECTED;
    if (position < 0) return E_INVALIDARG;
    // Only position 0 exists: position 1 gives VFW_S_NO_MORE_ITEMS and -1 gives E_INVALIDARG.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_AUXLine21Data);
    type->SetSubtype(&MEDIASUBTYPE_Line21_GOPPacket);
    type->SetFormatType(&GUID_NULL);
    type->SetTemporalCompression(FALSE);
    return S_OK;
}

HRESULT ClosedCaptionOutputPin::CheckMediaType(const CMediaType* type) {
    // The video output's rules do not apply to line-21 data.
    if (!m_pTransformFilter->m_pInput || !m_pTransformFilter->m_pInput->IsConnected()) return E_INVALIDARG;
    return type->majortype == MEDIATYPE_AUXLine21Data ? S_OK : E_INVALIDARG;
}

HRESULT ClosedCaptionOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    // One buffer, reused for every block.
    request->cBuffers = 1;
    request->cbBuffer = kBufferBytes;
    // A zero alignment from the caller becomes 1, and a nonzero one is kept.
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    // The allocator may grant less than was asked, and anything under kBufferBytes (131072) fails
    // the connection.
    return granted.cbBuffer >= kBufferBytes ? S_OK : E_FAIL;
}
