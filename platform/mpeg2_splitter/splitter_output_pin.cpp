#include <algorithm>
#include <cstring>

#include "platform/mpeg2_splitter/splitter_filter.h"

namespace {

// WAVE_FORMAT_DOLBY_AC3, the tag AC-3 in a wave format block carries.
constexpr WORD kAc3FormatTag = 0x2000;
constexpr long kBufferCount = 16;
constexpr long kBufferBytes = 65536 + 64;  // a whole PES payload or elementary chunk
// One read of the file; each costs the file source several server round
// trips under Wine, and each pin reads the whole file.
constexpr size_t kReadBytes = 1024 * 1024;
constexpr size_t kRefillBelow = 128 * 1024;  // above the largest PES packet
constexpr size_t kElementaryChunk = 65536;
// After a seek the walk starts this far before the asked time, so that the
// video's next sequence header lies near it.
constexpr REFERENCE_TIME kSeekLead = 5000000;

void aspectRatio(const splitter::SequenceInfo& info, DWORD& x, DWORD& y) {
    switch (info.aspectCode) {
        case 2: x = 4, y = 3; return;
        case 3: x = 16, y = 9; return;
        case 4: x = 221, y = 100; return;
        default: x = DWORD(info.width), y = DWORD(info.height); return;
    }
}

}  // namespace

SplitterOutputPin::SplitterOutputPin(Mpeg2SplitterFilter* filter, StreamKind kind, HRESULT* phr)
    : CBaseOutputPin(NAME("MPEG-2 Splitter output"), filter, &filter->filterLock, phr,
                     kind == StreamKind::Video ? L"Video" : L"Audio"),
      splitter_(filter),
      kind_(kind),
      stop_(filter->duration()) {}

SplitterOutputPin::~SplitterOutputPin() { stopThread(); }

STDMETHODIMP SplitterOutputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IMediaSeeking) return GetInterface(static_cast<IMediaSeeking*>(this), ppv);
    return CBaseOutputPin::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT SplitterOutputPin::GetMediaType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position > 0) return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    type->SetVariableSize();
    if (kind_ == StreamKind::Video) {
        const splitter::SequenceInfo& info = splitter_->sequence();
        const std::vector<uint8_t>& header = splitter_->sequenceHeader();
        type->SetType(&MEDIATYPE_Video);
        type->SetSubtype(&MEDIASUBTYPE_MPEG2_VIDEO);
        type->SetFormatType(&FORMAT_MPEG2Video);
        type->SetTemporalCompression(TRUE);
        const ULONG bytes = ULONG(FIELD_OFFSET(MPEG2VIDEOINFO, dwSequenceHeader) + header.size());
        auto* mpeg =
            reinterpret_cast<MPEG2VIDEOINFO*>(type->AllocFormatBuffer(std::max<ULONG>(bytes, sizeof(MPEG2VIDEOINFO))));
        if (!mpeg) return E_OUTOFMEMORY;
        type->cbFormat = std::max<ULONG>(bytes, sizeof(MPEG2VIDEOINFO));
        VIDEOINFOHEADER2& vih = mpeg->hdr;
        vih.rcSource = {0, 0, info.width, info.height};
        vih.rcTarget = vih.rcSource;
        vih.dwBitRate = DWORD(info.bitRate);
        vih.AvgTimePerFrame = splitter::frameDuration(info.frameRateCode);
        aspectRatio(info, vih.dwPictAspectRatioX, vih.dwPictAspectRatioY);
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = info.width;
        vih.bmiHeader.biHeight = info.height;
        mpeg->cbSequenceHeader = DWORD(header.size());
        if (!header.empty()) std::memcpy(mpeg->dwSequenceHeader, header.data(), header.size());
        return S_OK;
    }
    type->SetType(&MEDIATYPE_Audio);
    type->SetSubtype(&MEDIASUBTYPE_DOLBY_AC3);
    type->SetFormatType(&FORMAT_WaveFormatEx);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    if (!wave) return E_OUTOFMEMORY;
    wave->wFormatTag = kAc3FormatTag;
    wave->nChannels = 2;
    wave->nSamplesPerSec = 48000;  // the only AC-3 rate of DVD-Video
    wave->nBlockAlign = 1;
    return S_OK;
}

HRESULT SplitterOutputPin::CheckMediaType(const CMediaType* type) {
    CMediaType ours;
    if (FAILED(GetMediaType(0, &ours))) return E_FAIL;
    return type->majortype == ours.majortype && type->subtype == ours.subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SplitterOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    request->cBuffers = std::max(request->cBuffers, kBufferCount);
    request->cbBuffer = std::max(request->cbBuffer, kBufferBytes);
    if (request->cbAlign == 0) request->cbAlign = 1;
    ALLOCATOR_PROPERTIES granted{};
    HRESULT hr = allocator->SetProperties(request, &granted);
    if (FAILED(hr)) return hr;
    return granted.cbBuffer < kBufferBytes ? E_FAIL : S_OK;
}

HRESULT SplitterOutputPin::Active() {
    HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr)) return hr;
    CAutoLock lock(&threadLock_);
    if (IsConnected()) startThread();
    return S_OK;
}

HRESULT SplitterOutputPin::Inactive() {
    // Decommitting first wakes a thread waiting for a buffer.
    HRESULT hr = CBaseOutputPin::Inactive();
    CAutoLock lock(&threadLock_);
    stopThread();
    return hr;
}

void SplitterOutputPin::startThread() {
    if (thread_) return;
    stopping_ = false;
    thread_ = CreateThread(nullptr, 0, threadEntry, this, 0, nullptr);
}

void SplitterOutputPin::stopThread() {
    if (!thread_) return;
    stopping_ = true;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
    stopping_ = false;
}

DWORD WINAPI SplitterOutputPin::threadEntry(void* self) {
    static_cast<SplitterOutputPin*>(self)->stream();
    return 0;
}

bool SplitterOutputPin::wanted(const splitter::PesPacket& packet) const {
    if (kind_ == StreamKind::Video) return packet.streamId == splitter::kVideoStreamId;
    return packet.isAc3() && packet.substream == splitter_->selectedSubstream();
}

HRESULT SplitterOutputPin::deliverPayload(const uint8_t* data, size_t length, bool hasTime, REFERENCE_TIME time,
                                          bool first) {
    while (length > 0) {
        IMediaSample* sample = nullptr;
        HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
        if (FAILED(hr)) return hr;
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        const size_t piece = std::min<size_t>(length, size_t(sample->GetSize()));
        std::memcpy(buffer, data, piece);
        sample->SetActualDataLength(long(piece));
        if (hasTime) sample->SetTime(&time, nullptr);
        sample->SetSyncPoint(hasTime);
        sample->SetDiscontinuity(first);
        hr = Deliver(sample);
        sample->Release();
        if (hr != S_OK) return hr;
        data += piece;
        length -= piece;
        hasTime = first = false;
    }
    return S_OK;
}

void SplitterOutputPin::stream() {
    const REFERENCE_TIME segmentStart = start_;
    const REFERENCE_TIME segmentStop = stop_;
    DeliverNewSegment(segmentStart, segmentStop, rate_);

    const bool elementary = splitter_->container() == splitter::Container::VideoElementary;
    const uint64_t fileLength = uint64_t(splitter_->fileLength());
    const int64_t origin = splitter_->originPts();
    uint64_t readPosition = 0;
    if (segmentStart > 0 && elementary) {
        const REFERENCE_TIME duration = splitter_->duration();
        if (duration > 0) readPosition = uint64_t(double(fileLength) * double(segmentStart) / double(duration));
    } else if (segmentStart > 0) {
        const splitter::ReadAt read = [this](uint64_t offset, uint8_t* buffer, size_t length) {
            return splitter_->readAt(offset, buffer, length);
        };
        readPosition = splitter::findSeekOffset(read, fileLength, origin, segmentStart - kSeekLead);
    }
    // From the middle of a file the video starts at a sequence header.
    bool needSequence = kind_ == StreamKind::Video && readPosition > 0;
    bool first = true;
    bool atEnd = false;
    std::vector<uint8_t> buffer;
    size_t pos = 0;
    HRESULT hr = S_OK;
    std::vector<uint8_t> pending;
    bool pendingHasTime = false;
    REFERENCE_TIME pendingTime = 0;
    const auto flushPending = [&]() -> HRESULT {
        if (pending.empty()) return S_OK;
        const HRESULT delivered = deliverPayload(pending.data(), pending.size(), pendingHasTime, pendingTime, first);
        first = false;
        pending.clear();
        return delivered;
    };

    while (!stopping_ && hr == S_OK) {
        if (!atEnd && buffer.size() - pos < kRefillBelow) {
            buffer.erase(buffer.begin(), buffer.begin() + long(pos));
            pos = 0;
            const size_t had = buffer.size();
            buffer.resize(had + kReadBytes);
            const size_t got = splitter_->readAt(readPosition, buffer.data() + had, kReadBytes);
            buffer.resize(had + got);
            readPosition += got;
            atEnd = got == 0;
        }
        const uint8_t* data = buffer.data();
        const size_t size = buffer.size();
        if (elementary) {
            if (pos >= size) {
                if (atEnd) break;
                continue;
            }
            size_t from = pos;
            if (needSequence) {
                from = splitter::findSequenceHeader(data, size, pos);
                if (from >= size) {
                    pos = size > 3 ? size - 3 : size;
                    if (atEnd) break;
                    continue;
                }
                needSequence = false;
            }
            const size_t n = std::min(kElementaryChunk, size - from);
            hr = deliverPayload(data + from, n, first, 0, first);
            first = false;
            pos = from + n;
            continue;
        }
        const splitter::Step step = splitter::nextUnit(data + pos, size - pos);
        if (step.status == splitter::StepStatus::NeedMore) {
            if (atEnd) break;
            continue;
        }
        const size_t unit = pos;
        pos += step.consumed;
        if (step.status != splitter::StepStatus::Packet || !wanted(step.packet)) continue;
        const uint8_t* payload = data + unit + step.packet.payloadOffset;
        size_t length = step.packet.payloadLength;
        if (needSequence) {
            const size_t at = splitter::findSequenceHeader(payload, length);
            if (at >= length) continue;
            payload += at;
            length -= at;
            needSequence = false;
        }
        REFERENCE_TIME time = 0;
        if (step.packet.hasPts) {
            time = splitter::ptsToReferenceTime(step.packet.pts, origin) - segmentStart;
            if (segmentStop > segmentStart && time > segmentStop - segmentStart) break;
        }
        // Packets without a time stamp join the sample before them: a sample
        // per 2 KB pack costs more in the graph than the decoding of it.
        if (step.packet.hasPts || pending.size() + length > size_t(kBufferBytes)) {
            hr = flushPending();
            if (hr != S_OK) break;
        }
        if (pending.empty()) {
            pendingHasTime = step.packet.hasPts;
            pendingTime = time;
        }
        pending.insert(pending.end(), payload, payload + length);
    }
    if (!stopping_ && hr == S_OK) hr = flushPending();
    if (!stopping_ && (hr == S_OK)) DeliverEndOfStream();
}

// ---- IMediaSeeking ---------------------------------------------------------------

namespace {
constexpr DWORD kCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                                AM_SEEKING_CanGetDuration | AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetCurrentPos;
}

STDMETHODIMP SplitterOutputPin::GetCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    *capabilities = kCapabilities;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::CheckCapabilities(DWORD* capabilities) {
    if (!capabilities) return E_POINTER;
    const DWORD asked = *capabilities;
    *capabilities &= kCapabilities;
    if (*capabilities == asked) return S_OK;
    return *capabilities ? S_FALSE : E_FAIL;
}

STDMETHODIMP SplitterOutputPin::IsFormatSupported(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP SplitterOutputPin::QueryPreferredFormat(GUID* format) {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

STDMETHODIMP SplitterOutputPin::IsUsingTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : S_FALSE;
}

STDMETHODIMP SplitterOutputPin::SetTimeFormat(const GUID* format) {
    if (!format) return E_POINTER;
    return *format == TIME_FORMAT_MEDIA_TIME ? S_OK : E_INVALIDARG;
}

STDMETHODIMP SplitterOutputPin::GetDuration(LONGLONG* duration) {
    if (!duration) return E_POINTER;
    *duration = splitter_->duration();
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetStopPosition(LONGLONG* stop) {
    if (!stop) return E_POINTER;
    CAutoLock lock(&threadLock_);
    *stop = stop_;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetCurrentPosition(LONGLONG* current) {
    if (!current) return E_POINTER;
    CAutoLock lock(&threadLock_);
    *current = start_;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                                  const GUID* sourceFormat) {
    if (!target) return E_POINTER;
    const bool targetOk = !targetFormat || *targetFormat == TIME_FORMAT_MEDIA_TIME;
    const bool sourceOk = !sourceFormat || *sourceFormat == TIME_FORMAT_MEDIA_TIME;
    if (!targetOk || !sourceOk) return E_INVALIDARG;
    *target = source;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
    const DWORD currentHow = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopHow = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentHow != AM_SEEKING_NoPositioning && !current) || (stopHow != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    CAutoLock lock(&threadLock_);
    REFERENCE_TIME newStart = start_, newStop = stop_;
    if (currentHow == AM_SEEKING_AbsolutePositioning) newStart = *current;
    if (currentHow == AM_SEEKING_RelativePositioning) newStart += *current;
    if (stopHow == AM_SEEKING_AbsolutePositioning) newStop = *stop;
    if (stopHow == AM_SEEKING_RelativePositioning) newStop += *stop;
    if (newStart < 0) newStart = 0;
    if (currentFlags & AM_SEEKING_ReturnTime) *current = newStart;
    if (stopFlags & AM_SEEKING_ReturnTime) *stop = newStop;
    start_ = newStart;
    stop_ = newStop;
    if (currentHow == AM_SEEKING_NoPositioning || !thread_) return S_OK;
    // A running stream: flush what is on its way, start again from the new time.
    DeliverBeginFlush();
    stopThread();
    DeliverEndFlush();
    startThread();
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
    CAutoLock lock(&threadLock_);
    if (current) *current = start_;
    if (stop) *stop = stop_;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
    if (earliest) *earliest = 0;
    if (latest) *latest = splitter_->duration();
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::SetRate(double rate) {
    if (rate <= 0) return E_INVALIDARG;
    CAutoLock lock(&threadLock_);
    rate_ = rate;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetRate(double* rate) {
    if (!rate) return E_POINTER;
    *rate = rate_;
    return S_OK;
}

STDMETHODIMP SplitterOutputPin::GetPreroll(LONGLONG* preroll) {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
}
