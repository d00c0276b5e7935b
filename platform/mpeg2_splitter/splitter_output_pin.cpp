#include <algorithm>
#include <cstring>

#include "platform/mpeg2_splitter/core/audio_headers.h"
#include "platform/mpeg2_splitter/core/elementary_stream.h"
#include "platform/mpeg2_splitter/core/mpeg_audio_framer.h"
#include "platform/mpeg2_splitter/core/read_window.h"
#include "platform/mpeg2_splitter/core/sample_assembler.h"
#include "platform/mpeg2_splitter/core/stream_walk.h"
#include "platform/mpeg2_splitter/splitter_filter.h"

#include <mmreg.h>

namespace {

// WAVE_FORMAT_DOLBY_AC3, the tag AC-3 in a wave format block carries.
constexpr WORD kAc3FormatTag = 0x2000;
constexpr long kBufferCount = 16;
constexpr long kBufferBytes = 65536 + 64;  // a whole PES payload or elementary chunk
// One read of the file; each costs the file source several server round
// trips under Wine, and each pin reads the whole file. The reads happen on
// the streaming thread, beside the decoding: small enough that the first
// sample leaves soon and that one read takes less time than the queue holds.
constexpr size_t kReadBytes = 256 * 1024;
constexpr size_t kRefillBelow = 128 * 1024;  // above the largest PES packet
constexpr size_t kElementaryChunk = 65536;
// Samples filled ahead of the delivery thread: a few milliseconds of decoding,
// more than a read of the file takes, while the allocator (kBufferCount)
// keeps buffers to fill beside the queue and the sample being delivered. A
// streaming thread facing a full queue naps a millisecond and looks again (a
// few times before it sleeps), so that a running delivery thread seldom has
// to wake it.
constexpr size_t kQueueDepth = 12;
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

// MPEG audio as the platform's splitter gives it: MPEG-1 audio as
// MPEG1AudioPayload with an MPEG1WAVEFORMAT (what the platform's MPEG audio
// decoder takes), the lower rates of MPEG-2 as MPEG2_AUDIO, both from the
// first frame header.
HRESULT mpegAudioType(const std::vector<uint8_t>& header, CMediaType* type) {
    auto* mpeg = reinterpret_cast<MPEG1WAVEFORMAT*>(type->AllocFormatBuffer(sizeof(MPEG1WAVEFORMAT)));
    if (!mpeg) return E_OUTOFMEMORY;
    std::memset(mpeg, 0, sizeof *mpeg);
    const splitter::MpegAudioHeader info = splitter::parseMpegAudioHeader(header.data(), header.size());
    type->SetSubtype(info.mpeg1 ? &MEDIASUBTYPE_MPEG1AudioPayload : &MEDIASUBTYPE_MPEG2_AUDIO);
    WAVEFORMATEX& wave = mpeg->wfx;
    wave.wFormatTag = WAVE_FORMAT_MPEG;
    wave.nChannels = WORD(info.channels);
    wave.nSamplesPerSec = DWORD(info.sampleRate);
    wave.nAvgBytesPerSec = DWORD(info.bitRate / 8);
    wave.nBlockAlign = 1;
    wave.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
    static const WORD layers[4] = {0, ACM_MPEG_LAYER1, ACM_MPEG_LAYER2, ACM_MPEG_LAYER3};
    static const WORD modes[4] = {ACM_MPEG_STEREO, ACM_MPEG_JOINTSTEREO, ACM_MPEG_DUALCHANNEL, ACM_MPEG_SINGLECHANNEL};
    mpeg->fwHeadLayer = layers[info.layer & 3];
    mpeg->dwHeadBitrate = DWORD(info.bitRate);
    mpeg->fwHeadMode = modes[info.mode & 3];
    mpeg->fwHeadModeExt = WORD(1 << info.modeExtension);
    mpeg->wHeadEmphasis = WORD(info.emphasis + 1);
    mpeg->fwHeadFlags = WORD((info.mpeg1 ? ACM_MPEG_ID_MPEG1 : 0) | (info.protection ? ACM_MPEG_PROTECTIONBIT : 0));
    return S_OK;
}

// DVD LPCM as the platform's splitter gives it: DVD_LPCM_AUDIO with a wave
// format of the rate, channels and sample size of its header.
HRESULT lpcmAudioType(const std::vector<uint8_t>& header, CMediaType* type) {
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
    if (!wave) return E_OUTOFMEMORY;
    std::memset(wave, 0, sizeof *wave);
    const splitter::LpcmHeader info = splitter::parseLpcmHeader(header.data(), header.size());
    type->SetSubtype(&MEDIASUBTYPE_DVD_LPCM_AUDIO);
    wave->wFormatTag = WAVE_FORMAT_UNKNOWN;
    wave->nChannels = WORD(info.channels);
    wave->nSamplesPerSec = DWORD(info.sampleRate);
    wave->wBitsPerSample = WORD(info.bitsPerSample);
    wave->nBlockAlign = WORD(info.channels * info.bitsPerSample / 8);
    wave->nAvgBytesPerSec = wave->nBlockAlign * wave->nSamplesPerSec;
    return S_OK;
}

// What a closed queue hands back.
template <class Filled>
void releaseSamples(const std::vector<Filled>& filled) {
    for (const Filled& f : filled) f.sample->Release();
}

}  // namespace

SplitterOutputPin::SplitterOutputPin(Mpeg2SplitterFilter* filter, StreamKind kind, HRESULT* phr)
    : CBaseOutputPin(NAME("MPEG-2 Splitter output"), filter, &filter->filterLock, phr,
                     kind == StreamKind::Video ? L"Video" : L"Audio"),
      splitter_(filter),
      kind_(kind),
      queue_(kQueueDepth, [] { Sleep(1); }),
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
    type->SetFormatType(&FORMAT_WaveFormatEx);
    if (splitter_->audioKind() == splitter::AudioKind::Mpeg) return mpegAudioType(splitter_->audioHeader(), type);
    if (splitter_->audioKind() == splitter::AudioKind::Lpcm) return lpcmAudioType(splitter_->audioHeader(), type);
    type->SetSubtype(&MEDIASUBTYPE_DOLBY_AC3);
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
    if (thread_ || deliveryThread_) return;
    segmentStart_ = start_;
    segmentStop_ = stop_;
    segmentRate_ = rate_;
    stopping_ = false;
    queue_.reset();
    deliveryThread_ = CreateThread(nullptr, 0, deliveryEntry, this, 0, nullptr);
    if (!deliveryThread_) return;
    thread_ = CreateThread(nullptr, 0, streamEntry, this, 0, nullptr);
    // No walk: the delivery thread ends without an end of stream.
    if (!thread_) releaseSamples(queue_.close());
}

void SplitterOutputPin::haltThread() {
    stopping_ = true;
    // Wakes a streaming thread waiting for room and the delivery thread
    // waiting for a sample; the samples dropped free buffers for a streaming
    // thread waiting on the allocator. The delivery thread sends nothing
    // more, no end of stream either, once its current sample is through.
    releaseSamples(queue_.close());
}

void SplitterOutputPin::stopThread() {
    if (!thread_ && !deliveryThread_) return;
    haltThread();
    for (HANDLE* thread : {&thread_, &deliveryThread_}) {
        if (!*thread) continue;
        WaitForSingleObject(*thread, INFINITE);
        CloseHandle(*thread);
        *thread = nullptr;
    }
    stopping_ = false;
}

DWORD WINAPI SplitterOutputPin::streamEntry(void* self) {
    static_cast<SplitterOutputPin*>(self)->stream();
    return 0;
}

DWORD WINAPI SplitterOutputPin::deliveryEntry(void* self) {
    static_cast<SplitterOutputPin*>(self)->deliver();
    return 0;
}

void SplitterOutputPin::deliver() {
    DeliverNewSegment(segmentStart_, segmentStop_, segmentRate_);
    using Taken = dshowcore::DeliveryQueue<Filled>::Taken;
    for (;;) {
        Filled filled{};
        const Taken taken = queue_.take(filled);
        if (taken == Taken::End) {
            if (!stopping_) DeliverEndOfStream();
            return;
        }
        if (taken != Taken::Item) return;
        // The stream switched from is not heard after the switch.
        if (kind_ == StreamKind::Audio && filled.audioStream != splitter_->selectedAudio()) {
            filled.sample->Release();
            continue;
        }
        const HRESULT hr = Deliver(filled.sample);
        filled.sample->Release();
        if (hr != S_OK) {
            // Downstream refused: this pin's streaming ends here, as it
            // would have on one thread.
            releaseSamples(queue_.close());
            return;
        }
    }
}

class SplitterOutputPin::QueuedBuffers : public splitter::BufferSink, public splitter::WalkHooks {
public:
    explicit QueuedBuffers(SplitterOutputPin* pin) : pin_(pin) {}
    bool take(uint8_t*& data, size_t& capacity) override {
        if (pin_->stopping_ || FAILED(pin_->GetDeliveryBuffer(&sample_, nullptr, nullptr, 0)) || !sample_) return false;
        BYTE* buffer = nullptr;
        sample_->GetPointer(&buffer);
        data = buffer;
        capacity = buffer && sample_->GetSize() > 0 ? size_t(sample_->GetSize()) : 0;
        return true;
    }
    bool send(size_t length, bool hasTime, int64_t time, bool discontinuity) override {
        IMediaSample* sample = sample_;
        sample_ = nullptr;
        sample->SetActualDataLength(long(length));
        REFERENCE_TIME start = time;
        if (hasTime) sample->SetTime(&start, nullptr);
        sample->SetSyncPoint(hasTime);
        sample->SetDiscontinuity(discontinuity);
        if (pin_->queue_.put({sample, substream_})) return true;
        sample->Release();  // stopped, flushed or refused downstream
        return false;
    }
    void drop() override {
        if (sample_) sample_->Release();
        sample_ = nullptr;
    }

    // The walker: the audio stream of the samples taken from now on.
    bool stopping() const { return pin_->stopping_; }
    uint8_t audioStream() const { return pin_->splitter_->selectedAudio(); }
    void fillFrom(uint8_t substream) { substream_ = substream; }

private:
    SplitterOutputPin* pin_;
    IMediaSample* sample_ = nullptr;
    uint8_t substream_ = 0;
};

void SplitterOutputPin::stream() {
    const REFERENCE_TIME segmentStart = segmentStart_;
    const REFERENCE_TIME segmentStop = segmentStop_;

    const bool elementary = splitter_->container() == splitter::Container::VideoElementary;
    const uint64_t fileLength = uint64_t(splitter_->fileLength());
    const int64_t origin = splitter_->originPts();
    const splitter::ReadAt read = [this](uint64_t offset, uint8_t* buffer, size_t length) {
        return splitter_->readAt(offset, buffer, length);
    };
    uint64_t readPosition = 0;
    if (segmentStart > 0 && elementary) {
        // From the GOP that holds the asked time, found by its time code.
        const int64_t frame = splitter::frameDuration(splitter_->sequence().frameRateCode);
        if (frame > 0)
            readPosition = splitter::findElementarySeekOffset(read, fileLength, splitter_->sequence().frameRateCode,
                                                              splitter_->firstGopPictures(), segmentStart / frame);
    } else if (segmentStart > 0) {
        readPosition = splitter::findSeekOffset(read, fileLength, origin, segmentStart - kSeekLead);
    }

    splitter::WalkPlan plan;
    plan.elementary = elementary;
    plan.video = kind_ == StreamKind::Video;
    plan.mpegAudio = splitter_->audioKind() == splitter::AudioKind::Mpeg;
    plan.origin = origin;
    plan.segmentStart = segmentStart;
    plan.segmentStop = segmentStop;
    plan.position = readPosition;
    plan.elementaryChunk = kElementaryChunk;
    QueuedBuffers buffers(this);
    splitter::SampleAssembler assembler(buffers, size_t(kBufferBytes));
    splitter::ReadWindow window(kReadBytes, kRefillBelow);
    if (splitter::walkStream(plan, read, window, assembler, buffers)) {
        queue_.finish();
        return;
    }
    // Stopped or failed: the delivery thread ends without an end of stream.
    assembler.abandon();
    releaseSamples(queue_.close());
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
    if (currentHow == AM_SEEKING_NoPositioning || (!thread_ && !deliveryThread_)) return S_OK;
    // A running stream: flush what is on its way, start again from the new
    // time. Halted first, the old run can no longer end its stream into the
    // flush.
    haltThread();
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
