/*
 * Connects to an IAsyncReader upstream, looks through the file once and exposes what it finds as
 * output pins. The input pin keeps the reader from CheckConnect and hands it to openReader at
 * CompleteConnect. openReader reads up to the first 4 MB to detect the container and list the
 * streams. It picks one audio kind and keeps the sequence header and the audio format header. It
 * then reads the last megabyte into the same buffer to work out the duration, and creates the
 * Video and Audio pins. closeReader undoes this but keeps any pins that are still connected.
 * IAMStreamSelect switches selected_ among the audio streams of the chosen kind.
 */
#include "platform/mpeg2_splitter/splitter_filter.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/mpeg2_splitter/core/elementary_stream.h"
#include "platform/mpeg2_splitter/mpeg2_splitter_identity.h"

namespace {

// Streams are looked for in the first megabytes, the last time stamp in the
// last megabyte.
constexpr LONGLONG kDiscoveryBytes = 4 << 20;
constexpr LONGLONG kTailBytes = 1 << 20;

}  // namespace

// ---- input pin -----------------------------------------------------------------

SplitterInputPin::SplitterInputPin(Mpeg2SplitterFilter* filter, HRESULT* phr)
    : CBasePin(NAME("MPEG-2 Splitter input"), filter, &filter->filterLock, phr, L"Input", PINDIR_INPUT),
      splitter_(filter) {}

HRESULT SplitterInputPin::CheckMediaType(const CMediaType* type) {
    if (type->majortype != MEDIATYPE_Stream) return VFW_E_TYPE_NOT_ACCEPTED;
    // The bytes decide at CompleteConnect; an open subtype is looked at too.
    if (type->subtype == kSubtypeMpeg2Program || type->subtype == kSubtypeMpeg2Video || type->subtype == GUID_NULL)
        return S_OK;
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SplitterInputPin::CheckConnect(IPin* pin) {
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr)) return hr;
    IAsyncReader* reader = nullptr;
    // The upstream pin must offer IAsyncReader, because the filter pulls the bytes itself. The
    // reference returned by QueryInterface becomes the pin's own.
    if (FAILED(pin->QueryInterface(IID_IAsyncReader, reinterpret_cast<void**>(&reader))) || !reader)
        return VFW_E_NO_TRANSPORT;
    // Any reader kept by an earlier CheckConnect is released before it is replaced.
    if (reader_) reader_->Release();
    reader_ = reader;
    return S_OK;
}

HRESULT SplitterInputPin::CompleteConnect(IPin* receivePin) {
    HRESULT hr = CBasePin::CompleteConnect(receivePin);
    if (FAILED(hr)) return hr;
    // openReader takes its own reference to the reader, and its result becomes the result of the
    // connection.
    return reader_ ? splitter_->openReader(reader_) : E_UNEXPECTED;
}

HRESULT SplitterInputPin::BreakConnect() {
    // The filter drops its reference and its unconnected output pins before the pin releases its
    // own reference.
    splitter_->closeReader();
    if (reader_) {
        reader_->Release();
        reader_ = nullptr;
    }
    return CBasePin::BreakConnect();
}

// ---- filter --------------------------------------------------------------------

CUnknown* WINAPI Mpeg2SplitterFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
    auto* filter = new (std::nothrow) Mpeg2SplitterFilter(outer, phr);
    // When the allocation fails, the caller gets null along with E_OUTOFMEMORY.
    if (!filter && phr) *phr = E_OUTOFMEMORY;
    return filter;
}

Mpeg2SplitterFilter::Mpeg2SplitterFilter(IUnknown* outer, HRESULT* phr)
    : CBaseFilter(NAME("MPEG-2 Splitter"), outer, &filterLock, kMpeg2SplitterClsid, phr) {
    input_ = new (std::nothrow) SplitterInputPin(this, phr);
    if (!input_ && phr) *phr = E_OUTOFMEMORY;
}

Mpeg2SplitterFilter::~Mpeg2SplitterFilter() {
    // The filter owns its pins and deletes them directly.
    for (SplitterOutputPin* pin : outputs_) delete pin;
    delete input_;
    if (reader_) reader_->Release();
}

STDMETHODIMP Mpeg2SplitterFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (riid == IID_IAMStreamSelect) return GetInterface(static_cast<IAMStreamSelect*>(this), ppv);
    return CBaseFilter::NonDelegatingQueryInterface(riid, ppv);
}

int Mpeg2SplitterFilter::GetPinCount() {
    CAutoLock lock(&filterLock);
    // Pin 0 is always the input. The outputs follow in the order they were created, with video
    // first when there is video, so index 1 maps to outputs_[0].
    return 1 + int(outputs_.size());
}

CBasePin* Mpeg2SplitterFilter::GetPin(int index) {
    CAutoLock lock(&filterLock);
    if (index == 0) return input_;
    if (index > 0 && size_t(index) <= outputs_.size()) return outputs_[size_t(index - 1)];
    return nullptr;
}

size_t Mpeg2SplitterFilter::readAt(uint64_t offset, uint8_t* buffer, size_t length) {
    // Reads are clipped to the file. With fileLength_ 1000, readAt(990, buffer, 64) reads 10
    // bytes. An offset at or past the end, or a missing reader, gives 0.
    if (!reader_ || LONGLONG(offset) >= fileLength_) return 0;
    if (LONGLONG(offset + length) > fileLength_) length = size_t(fileLength_ - LONGLONG(offset));
    // SyncRead answers S_FALSE for a short read at the end; anything else failed.
    const HRESULT hr = reader_->SyncRead(LONGLONG(offset), LONG(length), buffer);
    return hr == S_OK || hr == S_FALSE ? length : 0;
}

HRESULT Mpeg2SplitterFilter::openReader(IAsyncReader* reader) {
    CAutoLock lock(&filterLock);
    // Earlier state is dropped first, so a reconnection starts from nothing.
    closeReader();
    LONGLONG total = 0, available = 0;
    HRESULT hr = reader->Length(&total, &available);
    if (FAILED(hr)) return hr;
    reader->AddRef();
    reader_ = reader;
    // The total length, not the available count, bounds every later read.
    fileLength_ = total;

    // One buffer, left uninitialised (the reads fill it), for the head and
    // then the tail: under Wine the first touch of fresh pages costs several
    // microseconds each, far more than reading or walking them.
    const size_t headBytes = size_t(total < kDiscoveryBytes ? total : kDiscoveryBytes);
    const size_t tailBytes = size_t(total < kTailBytes ? total : kTailBytes);
    // The buffer is sized for the larger of the two reads and is never zero bytes, so an empty
    // file still gets one.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[std::max<size_t>({headBytes, tailBytes, 1})]);
    if (!bytes) {
        closeReader();
        return E_OUTOFMEMORY;
    }
    const uint8_t* head = bytes.get();
    // A failed read gives 0 bytes, and detection then finds nothing.
    const size_t headSize = readAt(0, bytes.get(), headBytes);
    container_ = splitter::detectContainer(head, headSize);
    inventory_ = {};
    if (container_ == splitter::Container::ProgramStream) {
        splitter::scanStreams(head, headSize, inventory_);
    } else if (container_ == splitter::Container::VideoElementary) {
        inventory_.video = true;
    }
    // Only one audio kind is exposed: AC-3 first, then MPEG audio, then LPCM. Only the streams of
    // that kind are offered.
    if (!inventory_.ac3Substreams.empty()) {
        audioKind_ = splitter::AudioKind::Ac3;
        audioStreams_ = inventory_.ac3Substreams;
    } else if (!inventory_.mpegAudioStreams.empty()) {
        audioKind_ = splitter::AudioKind::Mpeg;
        audioStreams_ = inventory_.mpegAudioStreams;
    } else if (!inventory_.lpcmSubstreams.empty()) {
        audioKind_ = splitter::AudioKind::Lpcm;
        audioStreams_ = inventory_.lpcmSubstreams;
    } else {
        audioKind_ = splitter::AudioKind::None;
        audioStreams_.clear();
    }
    // A file with neither video nor audio of a known kind refuses the connection.
    if (!inventory_.video && audioStreams_.empty()) {
        closeReader();
        return VFW_E_TYPE_NOT_ACCEPTED;
    }

    // The picture format comes from the first sequence header (of the video's
    // payload in a program stream).
    std::vector<uint8_t> payloads;
    const uint8_t* video = head;
    size_t videoSize = headSize;
    audioHeader_.clear();
    const bool headerWanted = audioKind_ == splitter::AudioKind::Mpeg || audioKind_ == splitter::AudioKind::Lpcm;
    if (container_ != splitter::Container::VideoElementary) {
        // The walk collects video payload until there are at least 4096 bytes. It goes on while an
        // MPEG or LPCM header for the first audio stream is still wanted, and stops at the end of
        // the head.
        for (size_t pos = 0; pos < headSize && (payloads.size() < 4096 || (headerWanted && audioHeader_.empty()));) {
            const splitter::Step step = splitter::nextUnit(head + pos, headSize - pos);
            // NeedMore means a unit runs past the bytes read, so the rest of the head is not
            // walked.
            if (step.status == splitter::StepStatus::NeedMore) break;
            const uint8_t* payload = head + pos + step.packet.payloadOffset;
            if (step.status == splitter::StepStatus::Packet && step.packet.streamId == splitter::kVideoStreamId &&
                payloads.size() < 4096) {
                payloads.insert(payloads.end(), payload, payload + step.packet.payloadLength);
            } else if (step.status == splitter::StepStatus::Packet && headerWanted && audioHeader_.empty() &&
                       step.packet.audioStream() == audioStreams_.front()) {
                if (audioKind_ == splitter::AudioKind::Lpcm) {
                    // The LPCM header is the kLpcmHeaderBytes bytes just before the payload.
                    audioHeader_.assign(payload - splitter::kLpcmHeaderBytes, payload);
                } else {
                    // The first frame header: twelve set sync bits.
                    for (size_t i = 0; i + 4 <= step.packet.payloadLength; ++i)
                        if (payload[i] == 0xFF && (payload[i + 1] & 0xF0) == 0xF0) {
                            audioHeader_.assign(payload + i, payload + i + 4);
                            break;
                        }
                }
            }
            pos += step.consumed;
        }
        // From here the sequence header is looked for in the joined video payloads rather than in
        // the raw pack bytes.
        video = payloads.data();
        videoSize = payloads.size();
    }
    sequence_ = {};
    sequenceHeader_.clear();
    if (inventory_.video && splitter::parseSequenceHeader(video, videoSize, sequence_)) {
        const size_t at = splitter::findSequenceHeader(video, videoSize);
        // The header with its quantiser matrices, up to the next start code.
        size_t end = at + 4;
        while (end + 3 <= videoSize && !(video[end] == 0 && video[end + 1] == 0 && video[end + 2] == 1)) ++end;
        if (end + 3 > videoSize) end = videoSize;
        sequenceHeader_.assign(video + at, video + end);
    }

    // An elementary stream's length in pictures, from its first and last GOP
    // time codes, before the tail is read over the head.
    int64_t firstGopPictures = 0;
    const size_t firstGop = splitter::findGop(head, headSize);
    const bool elementaryTimes =
        container_ == splitter::Container::VideoElementary &&
        splitter::gopPictureNumber(head, headSize, firstGop, sequence_.frameRateCode, firstGopPictures);
    std::vector<uint8_t> elementaryHead;
    // The first GOP's bytes are copied out, because the tail read below overwrites the shared
    // buffer.
    if (elementaryTimes) elementaryHead.assign(head + firstGop, head + std::min<size_t>(headSize, firstGop + 8));
    firstGopPictures_ = firstGopPictures;
    int64_t pictures = 0;
    if (elementaryTimes) {
        // The tail is the last tailBytes of the file. For a file under 1 MB, tailStart is 0 and
        // the whole file is read again.
        const LONGLONG tailStart = total - LONGLONG(tailBytes);
        const size_t tailSize = readAt(uint64_t(tailStart), bytes.get(), tailBytes);
        if (!splitter::elementaryPictureCount(elementaryHead.data(), elementaryHead.size(), bytes.get(), tailSize,
                                              sequence_.frameRateCode, pictures))
            pictures = 0;
    }

    if (container_ == splitter::Container::ProgramStream) {
        // The last time stamp, from the last megabyte (walked from its first
        // pack), read over the head, which is done with.
        const LONGLONG tailStart = total - LONGLONG(tailBytes);
        uint8_t* tail = bytes.get();
        const size_t tailSize = readAt(uint64_t(tailStart), tail, tailBytes);
        size_t from = 0;
        // The walk starts at the first pack header, so scanStreams sees whole packs instead of a
        // cut packet.
        while (from + 4 <= tailSize &&
               !(tail[from] == 0 && tail[from + 1] == 0 && tail[from + 2] == 1 && tail[from + 3] == 0xBA))
            ++from;
        splitter::StreamInventory end;
        if (from < tailSize) splitter::scanStreams(tail + from, tailSize - from, end);
        // The tail's last stamp is used only when the head also had a stamp, so firstPts and
        // lastPts both come from real stamps.
        if (end.hasPts && inventory_.hasPts) inventory_.lastPts = end.lastPts;
    }

    // The bit rate field is a guide only at a constant rate: 0x3FFFF marks a
    // variable one.
    constexpr int64_t kVariableRate = 0x3FFFF * 400LL;
    // The duration comes from time stamps first, then from the picture count times the frame
    // duration, then from the file size at a constant bit rate. Example of the last: 10,000,000
    // bytes at 8,000,000 bit/s gives 100,000,000 units of 100 ns, which is 10 s.
    if (inventory_.hasPts) {
        duration_ = splitter::ptsToReferenceTime(inventory_.lastPts, inventory_.firstPts);
    } else if (pictures > 0) {
        duration_ = REFERENCE_TIME(pictures * splitter::frameDuration(sequence_.frameRateCode));
    } else if (sequence_.bitRate > 0 && sequence_.bitRate != kVariableRate) {
        duration_ = REFERENCE_TIME(double(total) * 8 * 10000000.0 / double(sequence_.bitRate));
    }
    // A negative span is clamped to zero.
    if (duration_ < 0) duration_ = 0;
    // The first stream found plays until Enable picks another one.
    selected_ = audioStreams_.empty() ? 0 : audioStreams_.front();

    HRESULT phr = S_OK;
    if (inventory_.video) outputs_.push_back(new SplitterOutputPin(this, StreamKind::Video, &phr));
    if (!audioStreams_.empty()) outputs_.push_back(new SplitterOutputPin(this, StreamKind::Audio, &phr));
    // The pin version changes so that the graph enumerates the new pins.
    IncrementPinVersion();
    return S_OK;
}

void Mpeg2SplitterFilter::closeReader() {
    CAutoLock lock(&filterLock);
    // Pins still connected downstream stay until the filter goes: the graph
    // holds them.
    bool anyConnected = false;
    // If any output pin is connected, none of them is deleted.
    for (SplitterOutputPin* pin : outputs_) anyConnected = anyConnected || pin->IsConnected();
    if (!anyConnected) {
        for (SplitterOutputPin* pin : outputs_) delete pin;
        outputs_.clear();
        IncrementPinVersion();
    }
    if (reader_) {
        reader_->Release();
        reader_ = nullptr;
    }
    // With the length at 0, readAt returns 0 for any offset until the next openReader.
    fileLength_ = 0;
}

// ---- IAMStreamSelect -----------------------------------------------------------

STDMETHODIMP Mpeg2SplitterFilter::Count(DWORD* streams) {
    if (!streams) return E_POINTER;
    CAutoLock lock(&filterLock);
    *streams = DWORD(audioStreams_.size());
    return S_OK;
}

STDMETHODIMP Mpeg2SplitterFilter::Info(long index, AM_MEDIA_TYPE** type, DWORD* flags, LCID* lcid, DWORD* group,
                                       WCHAR** name, IUnknown** object, IUnknown** unknown) {
    CAutoLock lock(&filterLock);
    // An index out of range answers S_FALSE and leaves every output untouched.
    if (index < 0 || size_t(index) >= audioStreams_.size()) return S_FALSE;
    const uint8_t substream = audioStreams_[size_t(index)];
    if (type) {
        *type = nullptr;
        for (SplitterOutputPin* pin : outputs_) {
            if (pin->kind() != StreamKind::Audio) continue;
            CMediaType audio;
            // Each index gets the audio pin's first media type, because all the listed streams
            // share one kind.
            if (SUCCEEDED(pin->GetMediaType(0, &audio))) *type = CreateMediaType(&audio);
        }
    }
    // Enabled alone, as the platform's splitter reports it: players take a
    // stream flagged enabled and exclusive together for another kind of entry.
    if (flags) *flags = substream == selected_.load() ? AMSTREAMSELECTINFO_ENABLED : 0;
    // A program stream carries no language; the disc's IFO files would.
    if (lcid) *lcid = 0;
    // All the audio streams share group 1, so enabling one stands in for the others.
    if (group) *group = 1;
    if (name) {
        wchar_t text[32];
        const wchar_t* kind = audioKind_ == splitter::AudioKind::Mpeg   ? L"MPEG"
                              : audioKind_ == splitter::AudioKind::Lpcm ? L"LPCM"
                                                                        : L"AC3";
        // Example: AC-3 substream 0x80 gives "AC3 audio 0x80", 14 characters, well within 32.
        swprintf(text, 32, L"%ls audio 0x%02X", kind, substream);
        const size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
        *name = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
        if (!*name) return E_OUTOFMEMORY;
        memcpy(*name, text, bytes);
    }
    if (object) *object = nullptr;
    if (unknown) *unknown = nullptr;
    return S_OK;
}

STDMETHODIMP Mpeg2SplitterFilter::Enable(long index, DWORD flags) {
    CAutoLock lock(&filterLock);
    if (index < 0 || size_t(index) >= audioStreams_.size()) return E_INVALIDARG;
    // One audio stream plays at a time: it cannot be switched off, only swapped.
    if (!(flags & AMSTREAMSELECTENABLE_ENABLE)) return E_NOTIMPL;
    // selected_ is atomic, so the output pins' threads can read it through selectedAudio() without
    // taking filterLock.
    selected_ = audioStreams_[size_t(index)];
    return S_OK;
}
