/*
 * Decodes AC-3 carried in DirectShow audio samples or DVD packs into PCM and delivers it
 * downstream, one output sample per decoded frame. Receive appends each payload to a process-wide
 * stream buffer and records the sample's start time at the payload's offset; decodeQueued then
 * cuts frame windows from that buffer, decodes them and hands each result to deliverFrame for
 * timing, rate following and delivery. Flushes are tracked by a counter and flag under
 * deliveryMutex_: work started before a BeginFlush is not delivered after it, and EndFlush waits
 * for any sample delivery still running. Buffer resets are deferred through resetPending_ to the
 * next Receive or EndOfStream, which run under m_csReceive.
 */
#include "audio/filter/audio_decoder_filter.h"

#include <algorithm>
#include <new>

#include "audio/ac3/ac3_decoder.h"
#include "audio/filter/audio_decoder_identity.h"
#include "audio/filter/core/ac3_stream_buffer.h"
#include "audio/filter/core/output_time.h"
#include "audio/filter/core/pack_payload.h"
#include "audio/filter/pcm_output_format.h"

namespace {

// One decoder per process: the ring lives beside the process-wide core.
audiofilter::Ac3StreamBuffer streamBuffer;

}  // namespace

// The constructor claims the process-wide core; an instance whose claim did not take is deleted
// here before anyone else sees it.
CUnknown* CALLBACK AudioDecoderFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) AudioDecoderFilter(outer, phr);
    if (!filter) {
        if (phr) *phr = E_OUTOFMEMORY;
        return nullptr;
    }
    // The core and its ring are process-wide: a second instance would reset
    // them under the first one's stream.
    if (!ac3::decoderOwnedBy(filter)) {
        delete filter;
        if (phr) *phr = E_AUDIO_DECODER_IN_USE;
        return nullptr;
    }
    return filter;
}

AudioDecoderFilter::AudioDecoderFilter(IUnknown* outer, HRESULT*)
    : CTransformFilter(NAME("Quintaro audio decoder"), outer, CLSID_AudioDecoderFilter) {
    ac3::claimDecoder(this);
}

AudioDecoderFilter::~AudioDecoderFilter() { ac3::releaseDecoder(this); }

STDMETHODIMP AudioDecoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAudioDecoderControl) return GetInterface(static_cast<IAudioDecoderControl*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

// Both pins are made on the first call; if either fails, both are deleted, so a later call tries
// again from scratch.
CBasePin* AudioDecoderFilter::GetPin(int index) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow) CTransformInputPin(NAME("Audio input pin"), this, &hr, kAudioInPinName);
        if (!m_pInput) return nullptr;
        if (FAILED(hr)) {
            delete m_pInput;
            m_pInput = nullptr;
            return nullptr;
        }
        m_pOutput = new (std::nothrow) CTransformOutputPin(NAME("Audio output pin"), this, &hr, kAudioOutPinName);
        if (!m_pOutput || FAILED(hr)) {
            delete m_pOutput;
            m_pOutput = nullptr;
            delete m_pInput;
            m_pInput = nullptr;
            return nullptr;
        }
    }
    if (index == 0) return m_pInput;
    if (index == 1) return m_pOutput;
    return nullptr;
}

// A query only: the pack mode follows the type actually set (SetMediaType).
HRESULT AudioDecoderFilter::CheckInputType(const CMediaType* type) {
    // Either major type is accepted with the AC-3 subtype; which one arrived is recorded later by
    // SetMediaType.
    if (*type->Type() != MEDIATYPE_Audio && *type->Type() != MEDIATYPE_DVD_ENCRYPTED_PACK) return E_INVALIDARG;
    if (*type->Subtype() != MEDIASUBTYPE_DOLBY_AC3) return E_INVALIDARG;
    return S_OK;
}

HRESULT AudioDecoderFilter::CheckTransform(const CMediaType* input, const CMediaType* output) {
    if (CheckInputType(input) != S_OK) return E_INVALIDARG;
    // The output must be PCM at the sample rate that inputSampleRate reads from the input type.
    return isPcmOutputType(*output, inputSampleRate(*input)) ? S_OK : E_INVALIDARG;
}

HRESULT AudioDecoderFilter::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    // Only one output type is offered, at position 0.
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    return setPcmOutputType(type, inputSampleRate(m_pInput->CurrentMediaType()));
}

HRESULT AudioDecoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    if (!m_pInput || !m_pInput->IsConnected()) return E_UNEXPECTED;
    // One output buffer is enough because each frame is delivered before the next buffer is
    // requested; a grant smaller than asked for fails the connection.
    request->cBuffers = 1;
    request->cbBuffer = kOutputBufferBytes;
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    return granted.cbBuffer < kOutputBufferBytes ? E_FAIL : S_OK;
}

HRESULT AudioDecoderFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
    CAutoLock lock(&m_csReceive);
    if (direction == PINDIR_INPUT) {
        // In pack mode Receive looks for the AC-3 payload inside each sample instead of taking the
        // whole sample.
        packMode_ = *type->Type() == MEDIATYPE_DVD_ENCRYPTED_PACK;
    } else {
        int32_t rate = waveSampleRate(*type);
        // Clearing refusedRate_ lets followStreamRate try again a rate that the previous output
        // type's peer turned down.
        outputRate_ = rate ? rate : kDefaultSampleRate;
        refusedRate_ = 0;
    }
    return S_OK;
}

HRESULT AudioDecoderFilter::StartStreaming() {
    CAutoLock lock(&m_csFilter);
    // An instance whose decoder went to a newer one stays stopped.
    if (!ac3::startDecoderStreaming(this)) return E_AUDIO_DECODER_IN_USE;
    // The ring is not reset here; the next Receive or EndOfStream does it under m_csReceive.
    resetPending_ = true;
    refusedRate_ = 0;
    ac3::ac3DecoderInit();
    return S_OK;
}

HRESULT AudioDecoderFilter::StopStreaming() {
    CAutoLock lock(&m_csFilter);
    CAutoLock receiveLock(&m_csReceive);
    resetPending_ = true;
    {
        // Stopping ends a flush under way, as it does at the input pin.
        std::lock_guard<std::mutex> hold(deliveryMutex_);
        flushing_ = false;
    }
    // Only the instance that owns the core stops it.
    if (ac3::decoderOwnedBy(this)) ac3::ac3DecoderStop();
    ac3::stopDecoderStreaming(this);
    return S_OK;
}

HRESULT AudioDecoderFilter::Receive(IMediaSample* sample) {
    CAutoLock lock(&m_csReceive);
    // The flush count is read before any decoding; if a BeginFlush runs in the meantime,
    // beginDelivery sees a different count and refuses the output of this call.
    const uint32_t flushes = flushCount();
    if (resetPending_.exchange(false)) audiofilter::resetStreamBuffer(streamBuffer);
    BYTE* data = nullptr;
    // Samples with no readable data, or with length zero, are dropped without an error.
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    long length = sample->GetActualDataLength();
    if (length <= 0) return S_OK;
    const uint8_t* payload = data;
    uint32_t payloadLength = static_cast<uint32_t>(length);
    if (packMode_) {
        std::optional<audiofilter::PackPayload> found = audiofilter::findAc3Payload(data, payloadLength);
        if (!found) return S_OK;
        payload = data + found->offset;
        payloadLength = found->length;
    }

    REFERENCE_TIME start = 0, stop = 0;
    HRESULT timed = sample->GetTime(&start, &stop);
    // A timestamp is tied to the payload only when the sample has a start time; VFW_S_NO_STOP_TIME
    // still carries one.
    int32_t at = audiofilter::appendInput(streamBuffer, payload, payloadLength);
    if (at >= 0 && (timed == S_OK || timed == VFW_S_NO_STOP_TIME)) {
        audiofilter::notePendingTimestamp(streamBuffer, at, start);
    }
    return decodeQueued(false, flushes);
}

uint32_t AudioDecoderFilter::flushCount() {
    std::lock_guard<std::mutex> hold(deliveryMutex_);
    return flushes_;
}

// Refuses while a flush is running, or when one has started since the count was read; the recorded
// kind lets EndFlush wait for it.
bool AudioDecoderFilter::beginDelivery(Delivery kind, uint32_t flushes) {
    std::lock_guard<std::mutex> hold(deliveryMutex_);
    if (flushing_ || flushes != flushes_) return false;
    delivering_ = kind;
    return true;
}

void AudioDecoderFilter::endDelivery() {
    std::lock_guard<std::mutex> hold(deliveryMutex_);
    delivering_ = Delivery::None;
    deliveryDone_.notify_all();
}

HRESULT AudioDecoderFilter::decodeQueued(bool draining, uint32_t flushes) {
    for (;;) {
        uint32_t length = audiofilter::kDecodeWindow;
        const uint8_t* window =
            draining ? audiofilter::drainWindow(streamBuffer, &length) : audiofilter::frameWindow(streamBuffer);
        if (!window) return S_OK;

        IMediaSample* out = nullptr;
        // Without a usable output buffer the loop ends with the input left queued, to be decoded
        // on the next call.
        if (FAILED(m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0)) || !out) return S_OK;
        BYTE* pcm = nullptr;
        if (FAILED(out->GetPointer(&pcm)) || !pcm || out->GetSize() < static_cast<long>(ac3::kMaxOutputBytes)) {
            out->Release();
            return S_OK;
        }
        REFERENCE_TIME stamp = 0;
        // stamp starts at 0, and deliverFrame treats 0 as an unstamped frame.
        audiofilter::takePendingTimestamp(streamBuffer, &stamp);
        int bytes = ac3::decodeFrame(window, &length, pcm);
        HRESULT hr = bytes > 0 ? deliverFrame(out, bytes, stamp, flushes) : S_OK;
        // Input is consumed even when delivery fails or is refused, so the same frame is never
        // decoded twice.
        audiofilter::consumeInput(streamBuffer, length);
        out->Release();
        // S_FALSE from a flush, or any downstream failure, ends the loop.
        if (hr != S_OK) return hr;
        // A frame cut off by the end of the stream: nothing more to take.
        if (length == 0) return S_OK;
    }
}

HRESULT AudioDecoderFilter::deliverFrame(IMediaSample* out, int bytes, REFERENCE_TIME stamp, uint32_t flushes) {
    REFERENCE_TIME streamTime = 0;
    // outputStartTime combines the stamp, the stream time and the player's offset; when it yields
    // nothing, the sample goes out with no time and is not a sync point.
    bool haveStreamTime = stamp != 0 && StreamTime(streamTime) == S_OK;
    std::optional<int64_t> start =
        audiofilter::outputStartTime(stamp, haveStreamTime, streamTime, timeOffset_.load(std::memory_order_relaxed));
    if (start) {
        REFERENCE_TIME t = *start;
        out->SetSyncPoint(TRUE);
        out->SetTime(&t, nullptr);
    } else {
        out->SetSyncPoint(FALSE);
        out->SetTime(nullptr, nullptr);
    }
    followStreamRate(out);
    out->SetActualDataLength(bytes);
    // What was decoded before a flush is not delivered after it.
    if (!beginDelivery(Delivery::Sample, flushes)) return S_FALSE;
    HRESULT hr = m_pOutput->Deliver(out);
    endDelivery();
    return hr;
}

void AudioDecoderFilter::followStreamRate(IMediaSample* out) {
    int32_t rate = ac3::ac3StreamSampleRate();
    // An unknown rate (0), the current rate, or one already refused is skipped, so a refused rate
    // is not queried again on every frame.
    if (rate == 0 || rate == outputRate_ || rate == refusedRate_) return;
    CMediaType type;
    if (FAILED(setPcmOutputType(&type, rate))) return;
    IPin* peer = m_pOutput->GetConnected();
    // The new type rides on the sample as a format change; a peer that refuses it leaves the
    // output at its old rate.
    if (!peer || peer->QueryAccept(&type) != S_OK || FAILED(out->SetMediaType(&type))) {
        refusedRate_ = rate;
        return;
    }
    m_pOutput->CurrentMediaType() = type;
    outputRate_ = rate;
}

HRESULT AudioDecoderFilter::EndOfStream() {
    CAutoLock lock(&m_csReceive);
    const uint32_t flushes = flushCount();
    if (resetPending_.exchange(false)) audiofilter::resetStreamBuffer(streamBuffer);
    // The last frames (up to a window's worth) are decoded before the end
    // is passed on, so short clips and stream ends are heard.
    decodeQueued(true, flushes);
    // The next stream starts with an empty ring.
    resetPending_ = true;
    if (!beginDelivery(Delivery::End, flushes)) return S_OK;  // the flush ended this stream
    HRESULT hr = CTransformFilter::EndOfStream();
    endDelivery();
    return hr;
}

// flushes_ is raised under the mutex before the flush goes downstream, so every Receive whose
// count predates it fails beginDelivery.
HRESULT AudioDecoderFilter::BeginFlush() {
    {
        std::lock_guard<std::mutex> hold(deliveryMutex_);
        flushing_ = true;
        ++flushes_;
    }
    // Downstream first lets go of a sample it holds in Receive.
    return CTransformFilter::BeginFlush();
}

HRESULT AudioDecoderFilter::EndFlush() {
    {
        std::unique_lock<std::mutex> hold(deliveryMutex_);
        // Only a sample delivery is waited for; by this point downstream has been flushed, so a
        // Deliver still in progress returns.
        deliveryDone_.wait(hold, [&] { return delivering_ != Delivery::Sample; });
        flushing_ = false;
    }
    resetPending_ = true;
    return CTransformFilter::EndFlush();
}

STDMETHODIMP AudioDecoderFilter::GetTimeOffset(REFERENCE_TIME* offset) {
    if (!offset) return E_POINTER;
    *offset = timeOffset_.load(std::memory_order_relaxed);
    return S_OK;
}

STDMETHODIMP AudioDecoderFilter::SetTimeOffset(REFERENCE_TIME offset) {
    timeOffset_.store(offset, std::memory_order_relaxed);
    return S_OK;
}
