/*
 * Owns the process-wide MPEG-2 engine for one filter instance and negotiates the types on its
 * pins. The constructor claims the engine and CreateInstance keeps the filter only if that claim
 * took, while the destructor stops the still timer and worker before giving the engine back.
 * GetPin builds all four pins on first use. handleInputFormat reads the picture size and aspect
 * from the input format; on a size change it reconnects the output and sets resetPending. Setters
 * only call requestMediaTypeChange, which raises a flag; sendMediaTypeChange later delivers an
 * empty sample carrying the new output type, under the receive lock.
 */
#include "video/filter/video_decoder_filter.h"

#include <cstdlib>
#include <new>

#include "video/filter/filter_records.h"
#include "video/filter/output_control.h"
#include "video/filter/output_types.h"
#include "video/filter/video_decoder_identity.h"

// The constructor claims the engine only when it is free, so ownership is checked after
// construction. A filter that lost the claim is deleted and E_VIDEO_DECODER_IN_USE is returned.
CUnknown* CALLBACK VideoDecoderFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) VideoDecoderFilter(outer);
    if (!filter) {
        if (phr) *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    // The engine is process-wide: a second instance would reset and free
    // what the first one is decoding with.
    if (!mpeg2::engineOwnedBy(filter)) {
        delete filter;
        if (phr) *phr = E_VIDEO_DECODER_IN_USE;
        return nullptr;
    }
    return filter;
}

VideoDecoderFilter::VideoDecoderFilter(IUnknown* outer)
    : CTransformFilter(NAME("Quintaro Video Decoder Filter"), outer, CLSID_VideoDecoderFilter),
      road(videoStreamState, filmDetectState, presentationSettings.deinterlaceMode, *this) {
    // When the claim fails, neither activeFilter nor the decoder state is touched, so the other
    // instance's engine is left as it is.
    if (!mpeg2::claimEngine(this)) return;
    activeFilter = this;
    resetDecoderState();
}

VideoDecoderFilter::~VideoDecoderFilter() {
    stopStillTimer();
    endStillWorker();
    // The timer must never reach a filter that is gone.
    if (activeFilter == this) activeFilter = nullptr;
    // Only the owner closes and releases the engine; a rejected instance destroyed by
    // CreateInstance leaves the running instance's decoder alone.
    if (mpeg2::engineOwnedBy(this)) {
        mpeg2::closeDecoder();
        mpeg2::releaseEngine(this);
    }
    destroyPins();
}

// Zeroing the height makes the next handleInputFormat treat the incoming format as the first one
// rather than as a size change. The result is initDecoder's.
int VideoDecoderFilter::resetDecoderState() {
    inputPictureFormat.width = inputPictureFormat.height = 0;
    inputPictureFormat.aspectX = inputPictureFormat.aspectY = 0;
    videoStreamState.flushPending = false;
    videoStreamState.resetPending = false;
    presentationSettings.sourceRect = RECT{};
    presentationSettings.targetRect = RECT{};
    return mpeg2::initDecoder();
}

void VideoDecoderFilter::destroyPins() {
    delete m_pInput;
    delete m_pOutput;
    delete subpicturePin;
    delete closedCaptionPin;
    // The pointers are cleared so that GetPin can build the pins again and the destructor cannot
    // delete them twice.
    m_pInput = nullptr;
    m_pOutput = nullptr;
    subpicturePin = nullptr;
    closedCaptionPin = nullptr;
}

STDMETHODIMP VideoDecoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IVideoDecoderControl) return GetInterface(static_cast<IVideoDecoderControl*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

CBasePin* VideoDecoderFilter::GetPin(int index) {
    // Each pin is created only if the previous one and its HRESULT succeeded. Any failure deletes
    // every pin and returns null, and a later call tries again.
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow) VideoInputPin(this, &hr);
        m_pOutput = m_pInput && SUCCEEDED(hr) ? new (std::nothrow) VideoOutputPin(this, &hr) : nullptr;
        subpicturePin = m_pOutput && SUCCEEDED(hr) ? new (std::nothrow) SubpictureInputPin(this, &hr) : nullptr;
        closedCaptionPin =
            subpicturePin && SUCCEEDED(hr) ? new (std::nothrow) ClosedCaptionOutputPin(this, &hr) : nullptr;
        if (!closedCaptionPin || FAILED(hr)) {
            destroyPins();
            return nullptr;
        }
    }
    // The index order differs from the creation order: 0 video in, 1 subpicture in, 2 output, 3
    // closed captions.
    switch (index) {
        case 0: return m_pInput;
        case 1: return subpicturePin;
        case 2: return m_pOutput;
        case 3: return closedCaptionPin;
        default: return nullptr;
    }
}

HRESULT VideoDecoderFilter::CheckInputType(const CMediaType* type) {
    CAutoLock lock(&m_csReceive);
    // Every DVD pack subtype is accepted here; plain video must be MPEG-2.
    if (type->majortype == MEDIATYPE_DVD_ENCRYPTED_PACK) return S_OK;
    if (type->majortype == MEDIATYPE_Video && type->subtype == MEDIASUBTYPE_MPEG2_VIDEO) return S_OK;
    return E_INVALIDARG;
}

HRESULT VideoDecoderFilter::CheckTransform(const CMediaType*, const CMediaType* output) {
    // A type the converters cannot fill would be written past its buffer.
    return isAcceptableOutputType(*output) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT VideoDecoderFilter::GetMediaType(int position, CMediaType* type) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    return buildOutputType(position, type);
}

HRESULT VideoDecoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    // A type without a fixed sample size is sized by its frame.
    ULONG size = m_pOutput->CurrentMediaType().GetSampleSize();
    const DWORD frame = outputFrameBytes(m_pOutput->CurrentMediaType());
    // A type without a fixed sample size reports 0, so the frame size is used; for 720x576 RGB32
    // that is 1658880 bytes, and 1658884 are requested.
    if (size < frame) size = frame;
    request->cBuffers = 1;
    request->cbBuffer = static_cast<long>(size + 4);
    // Zeroed properties (the reconnection after a size change) name no alignment.
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    // An allocator that grants a smaller buffer than asked for fails the connection.
    return granted.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT VideoDecoderFilter::setInputMediaType(const CMediaType* type) {
    if (type->majortype == MEDIATYPE_Video) {
        packMode = false;
    } else if (type->majortype == MEDIATYPE_DVD_ENCRYPTED_PACK) {
        packMode = true;
    } else {
        return E_INVALIDARG;
    }
    // The size-change result is not needed here; the filter keeps packMode and the format.
    handleInputFormat(*type);
    return S_OK;
}

bool VideoDecoderFilter::handleInputFormat(const AM_MEDIA_TYPE& type) {
    // The block begins with a VIDEOINFOHEADER2 (MPEG2VIDEOINFO) or is a plain
    // VIDEOINFOHEADER; a shorter block is not read.
    LONG newWidth = 0, newHeightSigned = 0;
    if (!type.pbFormat) return false;
    // Only FORMAT_VideoInfo is read as VIDEOINFOHEADER. Any other format type long enough is read
    // as VIDEOINFOHEADER2, whose picture aspect becomes the stream aspect.
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        newWidth = vih->bmiHeader.biWidth;
        newHeightSigned = vih->bmiHeader.biHeight;
        inputPictureFormat.streamAspectX = inputPictureFormat.streamAspectY = 0;
    } else if (type.cbFormat >= sizeof(VIDEOINFOHEADER2)) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat);
        newWidth = vih->bmiHeader.biWidth;
        newHeightSigned = vih->bmiHeader.biHeight;
        inputPictureFormat.streamAspectX = static_cast<int32_t>(vih->dwPictAspectRatioX);
        inputPictureFormat.streamAspectY = static_cast<int32_t>(vih->dwPictAspectRatioY);
    } else {
        return false;
    }
    // With an aspect override active, the stream aspect is stored but the shown aspect keeps the
    // override.
    if (presentationSettings.aspectOverride == 0) {
        inputPictureFormat.aspectX = inputPictureFormat.streamAspectX;
        inputPictureFormat.aspectY = inputPictureFormat.streamAspectY;
    }
    // Height is taken as absolute, so a bottom-up -576 and a top-down 576 are the same size.
    const int32_t newHeight = std::abs(static_cast<int32_t>(newHeightSigned));
    // The first format (stored height 0) is never a change. For example, going from 720x480 to
    // 720x576 is a change.
    const bool changed = inputPictureFormat.height != 0 &&
                         (newHeight != inputPictureFormat.height || newWidth != inputPictureFormat.width);
    inputPictureFormat.width = newWidth;
    inputPictureFormat.height = newHeight;
    if (!changed) return false;

    // Reconnect downstream with the current format's type at the new size, in
    // the format family the connection uses.
    if (m_pOutput && m_pOutput->IsConnected()) {
        // Output types are numbered with the VIDEOINFOHEADER2 family from 0 and the
        // VIDEOINFOHEADER family from 5, offset by the selected output format.
        const int base = m_pOutput->CurrentMediaType().formattype == FORMAT_VideoInfo2 ? 0 : 5;
        CMediaType wanted;
        if (buildOutputType(base + outputGeometry.outputFormat, &wanted) == S_OK &&
            m_pOutput->GetConnected()->ReceiveConnection(m_pOutput, &wanted) == S_OK) {
            m_pOutput->SetMediaType(&wanted);
            IMemAllocator* allocator = m_pOutput->m_pAllocator;
            if (allocator) {
                // Properties can only change while the allocator is decommitted.
                allocator->Decommit();
                ALLOCATOR_PROPERTIES props{};
                DecideBufferSize(allocator, &props);
                allocator->Commit();
                if (m_pOutput->m_pInputPin) m_pOutput->m_pInputPin->NotifyAllocator(allocator, FALSE);
            }
        } else {
            // The old connection stays; the conversion is bounded by its buffers.
            selectOutputFormat(&m_pOutput->CurrentMediaType());
        }
    }
    // Set whether or not the reconnection succeeded, since the decoder must restart at the new
    // size either way.
    videoStreamState.resetPending = true;
    return true;
}

void VideoDecoderFilter::applyOutputTypeChange(IMediaSample* sample) {
    AM_MEDIA_TYPE* type = nullptr;
    // The type comes from the delivery buffer downstream attached; an unacceptable type leaves the
    // current type as it is, and the copy is freed in both cases.
    if (sample->GetMediaType(&type) != S_OK || !type) return;
    // A downstream type is taken only when the converters can fill it.
    if (isAcceptableOutputType(*type)) {
        m_pOutput->CurrentMediaType().Set(*type);
        selectOutputFormat(type);
    }
    DeleteMediaType(type);
}

void VideoDecoderFilter::requestMediaTypeChange() {
    // Only raises the flag; the change itself is sent by sendMediaTypeChange.
    if (m_pOutput && m_pOutput->IsConnected()) mediaTypeChangePending.store(true);
}

void VideoDecoderFilter::sendMediaTypeChange() {
    // The type sent now holds whatever a setter asked for meanwhile.
    mediaTypeChangePending.store(false);
    if (!m_pOutput || !m_pOutput->IsConnected()) return;
    // Under the receive lock, so it never runs beside a frame delivery.
    CAutoLock lock(&m_csReceive);
    IMediaSample* sample = nullptr;
    {
        FrameStoreLock::Waiting waiting(frameStores);
        if (FAILED(m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) return;
    }
    // Adopting downstream's own type first means the type built next uses the format chosen from
    // it.
    applyOutputTypeChange(sample);
    CMediaType type;
    const int base = m_pOutput->CurrentMediaType().formattype == FORMAT_VideoInfo ? 5 : 0;
    if (buildOutputType(base + outputGeometry.outputFormat, &type) == S_OK) {
        sample->SetMediaType(&type);
        // The sample has a zero data length and carries only the new type. If no type can be
        // built, the buffer is released without being delivered.
        sample->SetActualDataLength(0);
        FrameStoreLock::Waiting waiting(frameStores);
        m_pOutput->Deliver(sample);
    }
    sample->Release();
}
