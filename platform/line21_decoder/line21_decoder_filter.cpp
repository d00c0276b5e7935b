/*
 * Turns line-21 caption data into caption pictures for a video stream. Receive feeds each input
 * byte pair, or the field-one pairs found in a GOP packet, to decoder_. When the decoder reports a
 * change, or redrawAlways_ is set, Receive copies the displayed text into screenText_ and the
 * shown_ history under textLock_. While serviceOn_ is set, deliverPicture then draws picture_ and
 * copies it into an output sample. Flushes, new segments and StartStreaming reset the decoder; the
 * setters that change what is seen redraw at once under the receive lock, and the
 * ICaptionScreenText getters read the text under textLock_.
 */
#include "platform/line21_decoder/line21_decoder_filter.h"

#include <dvdmedia.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/line21_decoder/core/caption_packet.h"
#include "platform/line21_decoder/line21_identity.h"

namespace {

// Cap on the number of entries in shown_. Once it is reached, later screens still update
// screenText_ but are no longer recorded.
constexpr size_t kShownLimit = 1024;

// Copies text into a caller buffer of capacity WCHARs, always null-terminated, truncating when it
// does not fit. For example, a 7-character text with capacity 5 copies 4 characters plus the
// terminator and returns S_FALSE, while a 3-character text returns S_OK. A null buffer gives
// E_POINTER and zero capacity gives E_INVALIDARG, before anything is written.
HRESULT copyText(const std::u16string& text, LPWSTR buffer, ULONG capacity) {
    if (!buffer) return E_POINTER;
    if (capacity == 0) return E_INVALIDARG;
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
    return n == text.size() ? S_OK : S_FALSE;
}

// Describes the caption picture as an uncompressed 32-bit RGB bitmap of the geometry's size.
// GetMediaType and GetOutputFormat both use it, so the offered type and the reported format agree.
void fillVideoInfo(const line21::CaptionGeometry& g, BITMAPINFOHEADER& h) {
    h = BITMAPINFOHEADER{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = g.width;
    h.biHeight = g.height;  // bottom up, as RGB pictures are
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    // Four bytes per pixel; for a 640 x 480 geometry this is 640 * 480 * 4 = 1228800.
    h.biSizeImage = static_cast<DWORD>(g.width * g.height * 4);
}

}  // namespace

// Allocation failure yields null and E_OUTOFMEMORY in phr; on success phr is left untouched.
CUnknown* CALLBACK Line21DecoderFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) Line21DecoderFilter(outer);
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

Line21DecoderFilter::Line21DecoderFilter(IUnknown* outer)
    : CTransformFilter(NAME("Line 21 Decoder"), outer, kLine21DecoderClsid) {
    // One 32-bit value per pixel, matching deliverPicture, which copies width values for each row.
    picture_.assign(size_t(geometry_.width) * size_t(geometry_.height), 0);
}

Line21DecoderFilter::~Line21DecoderFilter() = default;

// Answers for the control interface and the screen-text interface on this object before falling
// back to the base class.
STDMETHODIMP Line21DecoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == kIidAmLine21Decoder) return GetInterface(static_cast<IAMLine21Decoder*>(this), ppv);
    if (riid == IID_ICaptionScreenText) return GetInterface(static_cast<ICaptionScreenText*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Accepts line-21 auxiliary data as either GOP packets or raw byte pairs; Receive later tells the
// two apart by the connected subtype.
HRESULT Line21DecoderFilter::CheckInputType(const CMediaType* type) {
    if (type->majortype != MEDIATYPE_AUXLine21Data) return VFW_E_TYPE_NOT_ACCEPTED;
    return type->subtype == MEDIASUBTYPE_Line21_GOPPacket || type->subtype == MEDIASUBTYPE_Line21_BytePair
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

// Output must be 32-bit video whose VIDEOINFOHEADER has exactly the geometry's width and height.
// The height may have either sign, because deliverPicture reads the sign back to decide the row
// order.
HRESULT Line21DecoderFilter::CheckTransform(const CMediaType* input, const CMediaType* output) {
    if (FAILED(CheckInputType(input))) return VFW_E_TYPE_NOT_ACCEPTED;
    if (output->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    if (output->subtype != MEDIASUBTYPE_ARGB32 && output->subtype != MEDIASUBTYPE_RGB32) return VFW_E_TYPE_NOT_ACCEPTED;
    if (output->formattype != FORMAT_VideoInfo || output->cbFormat < sizeof(VIDEOINFOHEADER) || !output->pbFormat)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const BITMAPINFOHEADER& h = reinterpret_cast<const VIDEOINFOHEADER*>(output->pbFormat)->bmiHeader;
    return h.biWidth == geometry_.width && (h.biHeight == geometry_.height || h.biHeight == -geometry_.height) &&
                   h.biBitCount == 32
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers two types: position 0 is ARGB32 and position 1 is RGB32, both with the header from
// fillVideoInfo. Position 2 and above end the list.
HRESULT Line21DecoderFilter::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position > 1) return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetType(&MEDIATYPE_Video);
    type->SetSubtype(position == 0 ? &MEDIASUBTYPE_ARGB32 : &MEDIASUBTYPE_RGB32);
    type->SetFormatType(&FORMAT_VideoInfo);
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (!info) return E_OUTOFMEMORY;
    std::memset(info, 0, sizeof(VIDEOINFOHEADER));
    fillVideoInfo(geometry_, info->bmiHeader);
    type->SetSampleSize(info->bmiHeader.biSizeImage);
    type->SetTemporalCompression(FALSE);
    return S_OK;
}

// Asks for at least two buffers, each big enough for one full picture, and keeps any larger
// request. A zero alignment is raised to 1. The connection fails with E_FAIL if the allocator
// grants buffers smaller than a picture, since each delivered sample carries a whole picture.
HRESULT Line21DecoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    const long bytes = geometry_.width * geometry_.height * 4;
    request->cBuffers = std::max<long>(request->cBuffers, 2);
    request->cbBuffer = std::max<long>(request->cbBuffer, bytes);
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    return granted.cbBuffer >= bytes ? S_OK : E_FAIL;
}

// Each run starts with an empty decoder, screen and history. takeChanged consumes any pending
// change flag, so Receive's first check sees only changes caused by new data.
HRESULT Line21DecoderFilter::StartStreaming() {
    decoder_.reset();
    decoder_.takeChanged();
    CAutoLock lock(&textLock_);
    screenText_.clear();
    shown_.clear();
    return S_OK;
}

HRESULT Line21DecoderFilter::EndFlush() {
    // Downstream first, so that the clear picture is not flushed away.
    const HRESULT hr = CTransformFilter::EndFlush();
    // clearCaptions expects the receive lock, which also keeps it from running while Receive is in
    // progress.
    CAutoLock lock(&m_csReceive);
    clearCaptions();
    return hr;
}

HRESULT Line21DecoderFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // The base class passes the segment on first, and the captions are cleared after it, in the
    // same order as EndFlush.
    const HRESULT hr = CTransformFilter::NewSegment(start, stop, rate);
    CAutoLock lock(&m_csReceive);
    clearCaptions();
    return hr;
}

// Resets the decoder. Only when something was on screen does it record the now empty screen in
// shown_ and, with the service on, send the clear picture. An already empty screen returns early,
// so repeated flushes add no entries.
void Line21DecoderFilter::clearCaptions() {
    decoder_.reset();
    decoder_.takeChanged();
    {
        CAutoLock lock(&textLock_);
        if (screenText_.empty()) return;
        screenText_.clear();
        // screenText_ was just cleared, so the entry pushed here is empty; readers of the history
        // drop empty entries.
        if (shown_.size() < kShownLimit) shown_.push_back(screenText_);
    }
    if (serviceOn_) deliverPicture();
}

// True only when the filter is not stopped and its output pin exists and is connected; otherwise
// deliverPicture sends nothing.
bool Line21DecoderFilter::streaming() { return m_State != State_Stopped && m_pOutput && m_pOutput->IsConnected(); }

// Samples without data, or with a non-positive length, are accepted and ignored rather than
// failed.
HRESULT Line21DecoderFilter::Receive(IMediaSample* sample) {
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long length = sample->GetActualDataLength();
    if (length <= 0) return S_OK;
    if (m_pInput->CurrentMediaType().subtype == MEDIASUBTYPE_Line21_BytePair) {
        // In byte-pair mode a trailing odd byte is ignored: a 5-byte sample decodes the pairs at
        // bytes 0,1 and 2,3 only.
        for (long i = 0; i + 1 < length; i += 2) decoder_.decodePair(data[i], data[i + 1]);
    } else {
        for (const line21::BytePair& p : line21::fieldOnePairs(data, static_cast<size_t>(length)))
            decoder_.decodePair(p.first, p.second);
    }
    // takeChanged both reports and clears the decoder's change flag. redrawAlways_ forces the text
    // and picture to be rebuilt even when nothing changed.
    if (!decoder_.takeChanged() && !redrawAlways_) return S_OK;
    {
        CAutoLock lock(&textLock_);
        screenText_ = decoder_.displayed().text();
        // Consecutive identical screens are recorded once, and recording stops at kShownLimit
        // entries.
        if (shown_.size() < kShownLimit && (shown_.empty() || shown_.back() != screenText_))
            shown_.push_back(screenText_);
    }
    // With the service off the text still updates, but no picture is sent.
    if (serviceOn_) deliverPicture();
    return S_OK;
}

// Builds picture_ and hands it downstream in a freshly obtained sample. It returns quietly when
// not streaming or when no buffer can be had.
void Line21DecoderFilter::deliverPicture() {
    if (!streaming()) return;
    const bool on = serviceOn_ != FALSE;
    if (on) {
        // The glyph mask is created on first use and kept afterwards.
        if (!glyphs_) glyphs_.reset(new (std::nothrow) GlyphMask(geometry_));
        // If the mask cannot be created or draw fails, an all-zero mask of one byte per pixel is
        // used instead, so composition still runs.
        if (!glyphs_ || !glyphs_->draw(decoder_.displayed(), mask_)) mask_.assign(picture_.size(), 0);
        // The opaque flag passed here is the inverse of transparent_.
        line21::composeCaptionPicture(decoder_.displayed(), geometry_, mask_.data(), transparent_ == FALSE,
                                      picture_.data());
    } else {
        // With the service off the picture is all zero.
        std::fill(picture_.begin(), picture_.end(), 0u);
    }
    IMediaSample* out = nullptr;
    if (FAILED(m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out) return;
    BYTE* bytes = nullptr;
    const size_t rowBytes = size_t(geometry_.width) * 4;
    // A buffer smaller than one picture is released without being delivered.
    if (SUCCEEDED(out->GetPointer(&bytes)) && bytes && out->GetSize() >= long(rowBytes * geometry_.height)) {
        const BITMAPINFOHEADER& h =
            reinterpret_cast<const VIDEOINFOHEADER*>(m_pOutput->CurrentMediaType().pbFormat)->bmiHeader;
        // A positive biHeight means bottom-up, so source row y goes to buffer row height-1-y; with
        // a height of 480, row 0 lands in row 479. A negative height copies the rows in order.
        const bool bottomUp = h.biHeight > 0;
        for (int y = 0; y < geometry_.height; ++y) {
            const int row = bottomUp ? geometry_.height - 1 - y : y;
            std::memcpy(bytes + size_t(row) * rowBytes, picture_.data() + size_t(y) * geometry_.width, rowBytes);
        }
        out->SetActualDataLength(static_cast<long>(rowBytes * geometry_.height));
        out->SetTime(nullptr, nullptr);
        out->SetSyncPoint(TRUE);
        m_pOutput->Deliver(out);
    }
    // The sample is released whether or not it was delivered.
    out->Release();
}

STDMETHODIMP Line21DecoderFilter::GetDecoderLevel(AM_LINE21_CCLEVEL* level) {
    if (!level) return E_POINTER;
    *level = AM_L21_CCLEVEL_TC2;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::GetCurrentService(AM_LINE21_CCSERVICE* service) {
    if (!service) return E_POINTER;
    *service = AM_L21_CCSERVICE_Caption1;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::SetCurrentService(AM_LINE21_CCSERVICE service) {
    // Only the first caption channel is decoded.
    if (service == AM_L21_CCSERVICE_Caption1 || service == AM_L21_CCSERVICE_DefChannel) return S_OK;
    // Choosing no service turns captions off through SetServiceState, which also sends the clear
    // picture downstream.
    if (service == AM_L21_CCSERVICE_None) return SetServiceState(AM_L21_CCSTATE_Off);
    // Known services other than the first caption channel are not implemented. Values from
    // AM_L21_CCSERVICE_Invalid upward are rejected.
    return service < AM_L21_CCSERVICE_Invalid ? E_NOTIMPL : E_INVALIDARG;
}

STDMETHODIMP Line21DecoderFilter::GetServiceState(AM_LINE21_CCSTATE* state) {
    if (!state) return E_POINTER;
    *state = serviceOn_ ? AM_L21_CCSTATE_On : AM_L21_CCSTATE_Off;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::SetServiceState(AM_LINE21_CCSTATE state) {
    if (state != AM_L21_CCSTATE_On && state != AM_L21_CCSTATE_Off) return E_INVALIDARG;
    const LONG on = state == AM_L21_CCSTATE_On ? TRUE : FALSE;
    // InterlockedExchange returns the previous value, so setting the state the filter already has
    // sends nothing.
    if (InterlockedExchange(&serviceOn_, on) == on) return S_OK;
    // The picture downstream follows at once: captions appear or go.
    CAutoLock lock(&m_csReceive);
    // With the service now off, deliverPicture sends an all-zero picture, which is how the
    // captions disappear.
    deliverPicture();
    return S_OK;
}

// Fills only the BITMAPINFOHEADER, with the same values as the offered output type.
STDMETHODIMP Line21DecoderFilter::GetOutputFormat(LPBITMAPINFOHEADER format) {
    if (!format) return E_POINTER;
    fillVideoInfo(geometry_, *format);
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::SetOutputFormat(LPBITMAPINFO) { return E_NOTIMPL; }

STDMETHODIMP Line21DecoderFilter::GetBackgroundColor(DWORD* colour) {
    if (!colour) return E_POINTER;
    *colour = backgroundColour_;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::SetBackgroundColor(DWORD colour) {
    // The picture carries alpha, so the colour key is only kept for the caller.
    backgroundColour_ = colour;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::GetRedrawAlways(LPBOOL always) {
    if (!always) return E_POINTER;
    *always = redrawAlways_;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::SetRedrawAlways(BOOL always) {
    // Any nonzero BOOL is stored as TRUE.
    redrawAlways_ = always ? TRUE : FALSE;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::GetDrawBackgroundMode(AM_LINE21_DRAWBGMODE* mode) {
    if (!mode) return E_POINTER;
    *mode = transparent_ ? AM_L21_DRAWBGMODE_Transparent : AM_L21_DRAWBGMODE_Opaque;
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::SetDrawBackgroundMode(AM_LINE21_DRAWBGMODE mode) {
    if (mode != AM_L21_DRAWBGMODE_Opaque && mode != AM_L21_DRAWBGMODE_Transparent) return E_INVALIDARG;
    const LONG transparent = mode == AM_L21_DRAWBGMODE_Transparent ? TRUE : FALSE;
    // Same change check as SetServiceState. A change redraws only while the service is on, because
    // with it off the picture is blank in either mode.
    if (InterlockedExchange(&transparent_, transparent) == transparent) return S_OK;
    CAutoLock lock(&m_csReceive);
    if (serviceOn_) deliverPicture();
    return S_OK;
}

STDMETHODIMP Line21DecoderFilter::GetScreenText(LPWSTR buffer, ULONG capacity) {
    // Reads under textLock_, so a caller on another thread sees a whole screen while Receive is
    // updating it.
    CAutoLock lock(&textLock_);
    return copyText(screenText_, buffer, capacity);
}

STDMETHODIMP Line21DecoderFilter::GetShownCount(ULONG* count) {
    if (!count) return E_POINTER;
    CAutoLock lock(&textLock_);
    *count = static_cast<ULONG>(shown_.size());
    return S_OK;
}

// index runs from 0 to GetShownCount minus one. Within a run the count only grows; StartStreaming
// clears it.
STDMETHODIMP Line21DecoderFilter::GetShownText(ULONG index, LPWSTR buffer, ULONG capacity) {
    CAutoLock lock(&textLock_);
    if (index >= shown_.size()) return E_INVALIDARG;
    return copyText(shown_[index], buffer, capacity);
}
