/*
 * A filter that passes decoded video from its first input to its output, blending the latest
 * caption picture from any further input into each frame. Frames are copied into buffers from the
 * output pin's allocator, while caption samples are converted into a top-down ARGB copy under
 * captionLock_. The output pin takes its type from the primary input and passes seeking to it.
 * Pause from stopped starts a thread that waits for the first delivered frame; if none arrives and
 * the renderer is still mid-pause, the thread delivers a blank picture. filterLock guards state
 * and pins, receiveLock serialises primary delivery with Stop and the blank picture, and
 * blankMutex_ guards the two watch flags.
 */
#include "platform/overlay_mixer/overlay_mixer_filter.h"

#include <dvdmedia.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <string>

#include "platform/overlay_mixer/overlay_mixer_identity.h"
#include "platform/overlay_mixer/video_layout.h"

namespace {

// Caption pictures larger than this are refused rather than allocated.
constexpr int kLargestCaption = 2048;
// How long a paused renderer may wait for the first picture before it gets
// the blank surface: longer than a stream's first picture takes.
constexpr auto kFirstPictureWait = std::chrono::milliseconds(500);

// Gives "Input0", "Input1" and so on, matching the index that decides the pin's role.
std::wstring inputName(int index) { return L"Input" + std::to_wstring(index); }

// A single clipped memcpy is used when the layouts are identical, and also when the formats or
// sizes differ or are unknown. Otherwise the copy goes row by row, flipping where the orientations
// differ. For example, a bottom-up input with stride 1280 and a top-down output with stride 1536
// at height 480 copy input row 479 - y into output row y, 1280 bytes each.
void copyFrame(const mixer::FrameLayout& in, const BYTE* source, long sourceBytes, const mixer::FrameLayout& out,
               BYTE* target, long targetBytes) {
    const bool sameShape = in.format == out.format && in.format != mixer::PixelFormat::Unknown &&
                           in.width == out.width && in.height == out.height;
    if (!sameShape || (in.stride == out.stride && in.bottomUp == out.bottomUp)) {
        std::memcpy(target, source, size_t(std::min(sourceBytes, targetBytes)));
        return;
    }
    // A renderer's own stride or orientation: row by row.
    const long rowBytes = std::min(in.stride, out.stride);
    for (int y = 0; y < in.height; ++y) {
        const long from = long(in.bottomUp ? in.height - 1 - y : y) * in.stride;
        const long to = long(out.bottomUp ? out.height - 1 - y : y) * out.stride;
        // A row that would run past either buffer is skipped rather than cut short.
        if (from + rowBytes > sourceBytes || to + rowBytes > targetBytes) continue;
        std::memcpy(target + to, source + from, size_t(rowBytes));
    }
}

}  // namespace

// ---- pins --------------------------------------------------------------------

MixerInputPin::MixerInputPin(OverlayMixerFilter* filter, int index, HRESULT* phr)
    : CBaseInputPin(NAME("Overlay Mixer input"), filter, &filter->filterLock, phr, inputName(index).c_str()),
      mixer_(filter),
      index_(index) {}

HRESULT MixerInputPin::CheckMediaType(const CMediaType* type) {
    if (type->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    const mixer::FrameLayout layout = videoLayout(*type);
    // The primary input takes any video type that videoLayout maps to a known format; the caption
    // inputs are checked further below.
    if (index_ == 0) return layout.format != mixer::PixelFormat::Unknown ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    // Caption pictures: 32-bit RGB, with or without alpha.
    if (type->subtype != MEDIASUBTYPE_ARGB32 && type->subtype != MEDIASUBTYPE_RGB32) return VFW_E_TYPE_NOT_ACCEPTED;
    if (type->formattype != FORMAT_VideoInfo) return VFW_E_TYPE_NOT_ACCEPTED;
    return layout.width <= kLargestCaption && layout.height <= kLargestCaption ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MixerInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
    // A successful connection lets the filter add a free input once every input is taken.
    if (SUCCEEDED(hr)) mixer_->inputConnected();
    return hr;
}

HRESULT MixerInputPin::BreakConnect() {
    // Dropping any caption input empties the stored picture, so the following frames go out
    // without a caption. The primary input leaves it alone.
    if (index_ > 0) mixer_->clearCaption();
    return CBaseInputPin::BreakConnect();
}

STDMETHODIMP MixerInputPin::Receive(IMediaSample* sample) {
    if (index_ == 0) {
        // Holding receiveLock lets Stop and the blank picture wait for a frame in progress. The
        // base call checks the streaming state and any type the sample carries.
        CAutoLock lock(&mixer_->receiveLock);
        HRESULT hr = CBaseInputPin::Receive(sample);
        // S_FALSE and errors are returned without delivering anything.
        if (hr != S_OK) return hr;
        return mixer_->receiveFrame(sample);
    }
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    AM_MEDIA_TYPE* changed = nullptr;
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        // A caption size change is adopted into m_mt so that receiveCaption reads the new layout.
        // Caption samples always report S_OK.
        m_mt = *changed;
        DeleteMediaType(changed);
    }
    mixer_->receiveCaption(sample, m_mt);
    return S_OK;
}

STDMETHODIMP MixerInputPin::EndOfStream() {
    // Only the primary input's end of stream is forwarded, after any frame being delivered.
    if (index_ > 0) return S_OK;
    CAutoLock lock(&mixer_->receiveLock);
    HRESULT hr = CheckStreaming();
    if (hr != S_OK) return hr;
    MixerOutputPin* out = mixer_->output();
    return out && out->IsConnected() ? out->DeliverEndOfStream() : S_OK;
}

STDMETHODIMP MixerInputPin::BeginFlush() {
    CAutoLock lock(&mixer_->filterLock);
    HRESULT hr = CBaseInputPin::BeginFlush();
    MixerOutputPin* out = mixer_->output();
    // Flushes are forwarded only for the primary input: begin after the base call, end before it.
    if (index_ == 0 && out && out->IsConnected()) out->DeliverBeginFlush();
    return hr;
}

STDMETHODIMP MixerInputPin::EndFlush() {
    CAutoLock lock(&mixer_->filterLock);
    MixerOutputPin* out = mixer_->output();
    if (index_ == 0 && out && out->IsConnected()) out->DeliverEndFlush();
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP MixerInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    // Every input records the segment, but only the primary input's is passed on.
    CBasePin::NewSegment(start, stop, rate);
    MixerOutputPin* out = mixer_->output();
    if (index_ == 0 && out && out->IsConnected()) return out->DeliverNewSegment(start, stop, rate);
    return S_OK;
}

MixerOutputPin::MixerOutputPin(OverlayMixerFilter* filter, HRESULT* phr)
    : CBaseOutputPin(NAME("Overlay Mixer output"), filter, &filter->filterLock, phr, L"Output"), mixer_(filter) {}

MixerOutputPin::~MixerOutputPin() { delete position_; }

STDMETHODIMP MixerOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) {
        // Created once, on first request, under the pin's lock. Seeking calls pass through to the
        // primary input pin, which position_ owns until the destructor.
        CAutoLock lock(m_pLock);
        if (!position_) {
            HRESULT hr = S_OK;
            position_ = new (std::nothrow)
                CPosPassThru(NAME("Seeking pass-through"), GetOwner(), &hr, static_cast<IPin*>(mixer_->primary()));
            if (!position_) return E_OUTOFMEMORY;
            if (FAILED(hr)) {
                delete position_;
                position_ = nullptr;
                return hr;
            }
        }
        return position_->NonDelegatingQueryInterface(riid, ppv);
    }
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT MixerOutputPin::CheckConnect(IPin* pin) {
    MixerInputPin* primary = mixer_->primary();
    // The output connects only after the primary input, since its only type comes from there.
    if (!primary || !primary->IsConnected()) return E_UNEXPECTED;
    return CBaseOutputPin::CheckConnect(pin);
}

HRESULT MixerOutputPin::CheckMediaType(const CMediaType* type) {
    MixerInputPin* primary = mixer_->primary();
    if (!primary || !primary->IsConnected()) return E_INVALIDARG;
    const CMediaType& in = primary->CurrentMediaType();
    if (type->majortype != in.majortype || type->subtype != in.subtype) return VFW_E_TYPE_NOT_ACCEPTED;
    const mixer::FrameLayout a = videoLayout(in), b = videoLayout(*type);
    // Stride and other format fields may differ, so a renderer can propose its own surface layout
    // for the same picture.
    return a.width == b.width && a.height == b.height ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MixerOutputPin::GetMediaType(int position, CMediaType* type) {
    MixerInputPin* primary = mixer_->primary();
    if (position < 0) return E_INVALIDARG;
    if (!primary || !primary->IsConnected() || position > 0) return VFW_S_NO_MORE_ITEMS;
    *type = primary->CurrentMediaType();
    return S_OK;
}

HRESULT MixerOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    MixerInputPin* primary = mixer_->primary();
    if (!primary) return E_UNEXPECTED;
    const CMediaType& in = primary->CurrentMediaType();
    const mixer::FrameLayout layout = videoLayout(in);
    // The larger of the type's sample size and stride × height; for example, stride 2560 and
    // height 480 need 1,228,800 bytes.
    long bytes = std::max<long>(long(in.GetSampleSize()), layout.stride * layout.height);
    if (bytes <= 0) return E_FAIL;
    request->cBuffers = std::max<long>(request->cBuffers, 1);
    request->cbBuffer = std::max<long>(request->cbBuffer, bytes);
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    // A granted size below what a frame needs fails the connection.
    return granted.cbBuffer >= bytes ? S_OK : E_FAIL;
}

// ---- filter ------------------------------------------------------------------

CUnknown* CALLBACK OverlayMixerFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) OverlayMixerFilter(outer);
    if (!filter) {
        if (phr) *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    // The constructor cannot report a pin that failed to allocate, so a missing one is treated as
    // out of memory here.
    if (!filter->primary() || !filter->output()) {
        if (phr) *phr = E_OUTOFMEMORY;
        delete filter;
        return nullptr;
    }
    return filter;
}

OverlayMixerFilter::OverlayMixerFilter(IUnknown* outer)
    : CBaseFilter(NAME("Overlay Mixer"), outer, &filterLock, kOverlayMixerClsid) {
    HRESULT hr = S_OK;
    // The primary input becomes inputs_[0]; primary() returns null if its allocation failed.
    auto* first = new (std::nothrow) MixerInputPin(this, 0, &hr);
    if (first) inputs_.push_back(first);
    output_ = new (std::nothrow) MixerOutputPin(this, &hr);
}

OverlayMixerFilter::~OverlayMixerFilter() {
    // Marks the watch as stopping and wakes the thread, then joins it before the pins it uses are
    // deleted.
    noteFrameOrStop(true);
    if (blankThread_.joinable()) blankThread_.join();
    for (MixerInputPin* pin : inputs_) delete pin;
    delete output_;
}

int OverlayMixerFilter::GetPinCount() {
    CAutoLock lock(&filterLock);
    return int(inputs_.size()) + 1;
}

CBasePin* OverlayMixerFilter::GetPin(int index) {
    CAutoLock lock(&filterLock);
    if (index == 0) return primary();
    if (index == 1) return output_;
    // An index k from 2 upward maps to inputs_[k - 1]; for example, pin 2 is "Input1".
    if (index >= 2 && size_t(index - 1) < inputs_.size()) return inputs_[size_t(index - 1)];
    return nullptr;
}

STDMETHODIMP OverlayMixerFilter::Pause() {
    CAutoLock lock(&filterLock);
    const bool starting = m_State == State_Stopped;
    HRESULT hr = CBaseFilter::Pause();
    // The watch starts only when leaving the stopped state with a connected output.
    if (FAILED(hr) || !starting || !output_->IsConnected()) return hr;
    // The last watch ended with the renderer's stop, before this one.
    if (blankThread_.joinable()) blankThread_.join();
    {
        std::lock_guard<std::mutex> hold(blankMutex_);
        // The flags are reset before the new thread starts, so a stop or frame left over from the
        // last run cannot end this watch.
        frameSeen_ = stopping_ = false;
    }
    blankThread_ = std::thread([this] { blankUntilFirstFrame(); });
    return hr;
}

void OverlayMixerFilter::noteFrameOrStop(bool stopping) {
    {
        std::lock_guard<std::mutex> hold(blankMutex_);
        // Setting frameSeen_ in both cases lets the waiting thread return early; stopping_ stays
        // set until the next Pause.
        frameSeen_ = true;
        stopping_ = stopping_ || stopping;
    }
    blankWake_.notify_all();
}

void OverlayMixerFilter::blankUntilFirstFrame() {
    {
        std::unique_lock<std::mutex> held(blankMutex_);
        // The wait returns true if a frame or a stop is noted within 500 ms, and then nothing is
        // delivered.
        if (blankWake_.wait_for(held, kFirstPictureWait, [this] { return frameSeen_; })) return;
    }
    // Only a renderer that still waits to finish its pause.
    IPin* peer = output_->GetConnected();
    PIN_INFO info{};
    if (!peer || FAILED(peer->QueryPinInfo(&info)) || !info.pFilter) return;
    FILTER_STATE state = State_Stopped;
    // A zero timeout only samples the state: VFW_S_STATE_INTERMEDIATE with State_Paused means the
    // renderer has not yet finished pausing. QueryPinInfo added a reference to the filter, which
    // is released here.
    const HRESULT waiting = info.pFilter->GetState(0, &state);
    info.pFilter->Release();
    if (waiting == VFW_S_STATE_INTERMEDIATE && state == State_Paused) deliverBlankPicture();
}

void OverlayMixerFilter::deliverBlankPicture() {
    IMediaSample* out = nullptr;
    {
        CAutoLock lock(&receiveLock);
        std::lock_guard<std::mutex> hold(blankMutex_);
        // The flags are checked again under both locks, since a frame or a stop may have come
        // after the wait.
        if (frameSeen_ || stopping_ || FAILED(output_->GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out) return;
    }
    {
        CAutoLock lock(&receiveLock);
        // The renderer's buffer may carry a new surface type, which sets the layout filled below.
        takeRendererLayout(out);
    }
    const mixer::FrameLayout layout = videoLayout(output_->CurrentMediaType());
    BYTE* target = nullptr;
    const long bytes = out->GetSize();
    if (layout.format == mixer::PixelFormat::Unknown || FAILED(out->GetPointer(&target)) || !target ||
        layout.stride * layout.height > bytes) {
        out->Release();
        return;
    }
    const long used = layout.stride * layout.height;
    if (layout.format == mixer::PixelFormat::Yuy2) {
        // YUY2 black is luma 16 with chroma 128, repeated for each pair; the RGB formats use zero
        // bytes.
        static const BYTE black[4] = {0x10, 0x80, 0x10, 0x80};
        for (long i = 0; i + 4 <= used; i += 4) std::memcpy(target + i, black, 4);
    } else {
        std::memset(target, 0, size_t(used));
    }
    out->SetActualDataLength(used);
    // No time stamps, so the renderer presents the picture without waiting for a clock time.
    out->SetTime(nullptr, nullptr);
    out->SetSyncPoint(TRUE);
    // Held by the renderer until the graph runs (or stops).
    output_->Deliver(out);
    out->Release();
}

STDMETHODIMP OverlayMixerFilter::Stop() {
    CAutoLock lock(&filterLock);
    if (m_State == State_Stopped) return S_OK;
    // The watch is marked first so the thread cannot deliver a blank picture once stopping has
    // begun. It is joined by the next Pause or by the destructor, not here.
    noteFrameOrStop(true);
    // Inputs first, so that an upstream thread waiting for one of our buffers
    // lets go; then the frame in progress is waited for.
    for (MixerInputPin* pin : inputs_)
        if (pin->IsConnected()) pin->Inactive();
    CAutoLock receive(&receiveLock);
    if (output_->IsConnected()) output_->Inactive();
    // The state is set directly, without CBaseFilter::Stop.
    m_State = State_Stopped;
    return S_OK;
}

void OverlayMixerFilter::inputConnected() {
    CAutoLock lock(&filterLock);
    for (MixerInputPin* pin : inputs_)
        if (!pin->IsConnected()) return;
    // Every input is taken: one more for the next caption source.
    HRESULT hr = S_OK;
    auto* pin = new (std::nothrow) MixerInputPin(this, int(inputs_.size()), &hr);
    if (!pin) return;
    inputs_.push_back(pin);
    // Tells the graph that the set of pins changed.
    IncrementPinVersion();
}

void OverlayMixerFilter::takeRendererLayout(IMediaSample* out) {
    AM_MEDIA_TYPE* outputChange = nullptr;
    if (out->GetMediaType(&outputChange) == S_OK && outputChange) {
        // The renderer asks for its own layout (a surface's stride).
        output_->CurrentMediaType() = *outputChange;
        DeleteMediaType(outputChange);
    }
}

HRESULT OverlayMixerFilter::receiveFrame(IMediaSample* sample) {
    // Without a connected output, frames are dropped and S_OK is returned.
    if (!output_->IsConnected()) return S_OK;
    MixerInputPin* in = primary();
    AM_MEDIA_TYPE* inputChange = nullptr;
    if (sample->GetMediaType(&inputChange) == S_OK && inputChange) in->CurrentMediaType() = *inputChange;

    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timed = sample->GetTime(&start, &stop);
    IMediaSample* out = nullptr;
    HRESULT hr =
        output_->GetDeliveryBuffer(&out, SUCCEEDED(timed) ? &start : nullptr, timed == S_OK ? &stop : nullptr, 0);
    if (FAILED(hr) || !out) {
        if (inputChange) DeleteMediaType(inputChange);
        // A successful call that gives no buffer is reported as E_FAIL.
        return FAILED(hr) ? hr : E_FAIL;
    }
    if (inputChange) {
        // The decoder's new format goes on to the renderer with this frame.
        out->SetMediaType(inputChange);
        output_->CurrentMediaType() = *inputChange;
        DeleteMediaType(inputChange);
    } else {
        takeRendererLayout(out);
    }

    BYTE* source = nullptr;
    BYTE* target = nullptr;
    // A sample or buffer without memory is dropped, yet S_OK keeps the stream going.
    if (FAILED(sample->GetPointer(&source)) || FAILED(out->GetPointer(&target)) || !source || !target) {
        out->Release();
        return S_OK;
    }
    const mixer::FrameLayout inLayout = videoLayout(in->CurrentMediaType());
    const mixer::FrameLayout outLayout = videoLayout(output_->CurrentMediaType());
    const long sourceBytes = sample->GetActualDataLength();
    const long targetBytes = out->GetSize();
    copyFrame(inLayout, source, sourceBytes, outLayout, target, targetBytes);
    // A known layout claims stride × height bytes, capped at the buffer; an unknown one claims the
    // copied source length.
    const long written = outLayout.format != mixer::PixelFormat::Unknown
                             ? std::min(targetBytes, outLayout.stride * outLayout.height)
                             : std::min(targetBytes, sourceBytes);
    // Blending happens only when the whole layout fits the buffer. captionLock_ keeps a caption
    // input from replacing the picture during the blend.
    if (outLayout.format != mixer::PixelFormat::Unknown && outLayout.stride * outLayout.height <= targetBytes) {
        CAutoLock lock(&captionLock_);
        if (captionPicture_.lastRow >= captionPicture_.firstRow)
            mixer::blendCaption(outLayout, target, captionPicture_);
    }
    out->SetActualDataLength(written);
    if (SUCCEEDED(timed))
        out->SetTime(&start, timed == S_OK ? &stop : nullptr);
    else
        out->SetTime(nullptr, nullptr);
    // The sync point, discontinuity and preroll flags, and the media times, carry over from the
    // decoder's sample unchanged.
    out->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    out->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    out->SetPreroll(sample->IsPreroll() == S_OK);
    LONGLONG mediaStart = 0, mediaStop = 0;
    if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK) out->SetMediaTime(&mediaStart, &mediaStop);
    hr = output_->Deliver(out);
    out->Release();
    // A picture counts once the renderer took it (while paused, that returns
    // when the graph runs); one refused leaves the renderer still waiting.
    if (hr == S_OK) noteFrameOrStop(false);
    return hr;
}

void OverlayMixerFilter::receiveCaption(IMediaSample* sample, const CMediaType& type) {
    const mixer::FrameLayout layout = videoLayout(type);
    BYTE* data = nullptr;
    // Only 32-bit layouts are read, and a sample shorter than stride × height is ignored.
    if (layout.format != mixer::PixelFormat::Rgb32 || FAILED(sample->GetPointer(&data)) || !data) return;
    const long bytes = sample->GetActualDataLength();
    if (bytes < layout.stride * layout.height) return;
    const bool alpha = type.subtype == MEDIASUBTYPE_ARGB32;
    CAutoLock lock(&captionLock_);
    // The copy is always stored top down, one word per pixel; captionPicture_ is rebuilt below
    // because resizing may move the storage.
    caption_.resize(size_t(layout.width) * size_t(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(data + long(layout.bottomUp ? layout.height - 1 - y : y) * layout.stride);
        uint32_t* to = caption_.data() + size_t(y) * size_t(layout.width);
        if (alpha) {
            std::memcpy(to, row, size_t(layout.width) * 4);
        } else {
            // Without alpha, black is the see-through colour.
            for (int x = 0; x < layout.width; ++x) to[x] = (row[x] & 0xFFFFFF) ? (row[x] | 0xFF000000u) : 0;
        }
    }
    captionPicture_ = mixer::CaptionPicture{caption_.data(), layout.width, layout.height};
    mixer::findCaptionRows(captionPicture_);
}

void OverlayMixerFilter::clearCaption() {
    CAutoLock lock(&captionLock_);
    // The empty picture has lastRow -1, so receiveFrame skips blending; caption_ keeps its storage
    // for the next sample.
    captionPicture_ = mixer::CaptionPicture{};
}
