// The Windows side of the streaming road: samples in, delivery buffers,
// conversion, time stamps and delivery out. The road's portable steps are
// vfilter::ReceiveRoad's.
#include "video/filter/core/frame_timing.h"
#include "video/filter/filter_records.h"
#include "video/filter/output_control.h"
#include "video/filter/video_decoder_filter.h"

// The steps run under the receive lock and then the frame-store lock, in a fixed order. First the
// sample's own media type is handled, sending a type change downstream when handleInputFormat
// refuses it. Then discontinuity flags are noted, then pending resets are applied, which reselect
// the output format. The data goes to the road last, so it meets the format already in force.
HRESULT VideoDecoderFilter::Receive(IMediaSample* sample) {
    CAutoLock lock(&m_csReceive);
    FrameStoreLock::Scope stores(frameStores);

    AM_MEDIA_TYPE* type = nullptr;
    if (sample->GetMediaType(&type) == S_OK && type) {
        if (!handleInputFormat(*type)) sendMediaTypeChange();
        DeleteMediaType(type);
    }

    IMediaSample2* sample2 = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)))) {
        AM_SAMPLE2_PROPERTIES props{};
        if (SUCCEEDED(sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props))) &&
            (props.dwSampleFlags & (AM_SAMPLE_DATADISCONTINUITY | AM_SAMPLE_TIMEDISCONTINUITY)))
            road.noteDiscontinuity();
        sample2->Release();
    }

    if (road.applyPendingResets()) selectOutputFormat(nullptr);

    BYTE* data = nullptr;
    // A sample without a data pointer is still accepted, but nothing is passed on.
    if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
    const long actual = sample->GetActualDataLength();
    // A negative actual length is treated as 0.
    const size_t length = actual > 0 ? static_cast<size_t>(actual) : 0;
    REFERENCE_TIME start = 0, stop = 0;
    const HRESULT timeResult = sample->GetTime(&start, &stop);
    // VFW_S_NO_STOP_TIME still carries a start time. Any other result passes no time to the road.
    const bool timed = timeResult == S_OK || timeResult == VFW_S_NO_STOP_TIME;
    road.receive(data, length, packMode, timed ? &start : nullptr);
    return S_OK;
}

// Returns a sample with one reference for the caller and `data` filled in. It returns null when
// the output is unconnected, no buffer comes, or the buffer has no pointer; in that last case the
// buffer is released first.
IMediaSample* VideoDecoderFilter::deliveryBuffer(BYTE** data) {
    IMediaSample* sample = nullptr;
    if (!m_pOutput || !m_pOutput->IsConnected()) return nullptr;
    if (FAILED(m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) return nullptr;
    if (FAILED(sample->GetPointer(data)) || !*data) {
        sample->Release();
        return nullptr;
    }
    // A pending output type change is attached to each buffer taken.
    applyOutputTypeChange(sample);
    return sample;
}

namespace {

// A type sample size of 0, or one larger than the buffer, gives the whole buffer. For example,
// 829440 in a 1 MB buffer stays 829440.
void setFrameLength(IMediaSample* sample, const CMediaType& type) {
    const long size = sample->GetSize();
    long frame = static_cast<long>(type.GetSampleSize());
    if (frame <= 0 || frame > size) frame = size;
    sample->SetActualDataLength(frame);
}

}  // namespace

bool VideoDecoderFilter::takeBuffer() {
    // A type the host's setters asked for goes out ahead of this frame, before
    // its buffer is taken (the allocator may have only one).
    if (mediaTypeChangePending.load()) sendMediaTypeChange();
    // The buffer request runs in a Waiting scope of the frame stores, as does Deliver below.
    FrameStoreLock::Waiting waiting(frameStores);
    frameSample = deliveryBuffer(&frameData);
    return frameSample != nullptr;
}

// The buffer from takeBuffer is taken over and the members are cleared first, so a later frame
// never reuses it.
void VideoDecoderFilter::deliver(const vfilter::RoadFrame& frame) {
    IMediaSample* sample = frameSample;
    BYTE* data = frameData;
    frameSample = nullptr;
    frameData = nullptr;
    if (!sample) return;
    const size_t size = static_cast<size_t>(sample->GetSize());
    convertOutputFrame(frame.planes, data, size);
    setFrameLength(sample, m_pOutput->CurrentMediaType());

    REFERENCE_TIME start = frame.start, stop = frame.stop;
    REFERENCE_TIME streamTime = 0;
    switch (frame.kind) {
        case vfilter::FrameKind::Streaming:
            // Streaming frames carry times only with a clock and a start inside inClockWindow.
            // Otherwise they go out untimed and not as sync points.
            if (m_pClock && SUCCEEDED(StreamTime(streamTime)) && vfilter::inClockWindow(start, streamTime)) {
                sample->SetSyncPoint(TRUE);
                sample->SetTime(&start, &stop);
            } else {
                sample->SetSyncPoint(FALSE);
                sample->SetTime(nullptr, nullptr);
            }
            // The subpicture is still composited at the frame's start even when the sample goes
            // out untimed.
            compositeSubpicture(data, size, start);
            stampLogoIfDue(data, size);
            break;
        case vfilter::FrameKind::Drained:
            sample->SetSyncPoint(TRUE);
            sample->SetTime(&start, &stop);
            compositeSubpicture(data, size, start);
            stampLogoAlways(data, size);
            break;
        case vfilter::FrameKind::Still:
            sample->SetTime(nullptr, nullptr);
            sample->SetSyncPoint(FALSE);
            compositeSubpicture(data, size, 0);
            stampLogoAlways(data, size);
            break;
    }
    {
        FrameStoreLock::Waiting waiting(frameStores);
        m_pOutput->Deliver(sample);
    }
    // Drops the reference that GetDeliveryBuffer gave.
    sample->Release();

    // The frame callback is called only for streaming frames, after delivery.
    if (frame.kind != vfilter::FrameKind::Streaming) return;
    if (FrameCallback callback = presentationSettings.frameCallback)
        callback(frame.planes, inputPictureFormat.width, inputPictureFormat.height, inputPictureFormat.aspectX,
                 inputPictureFormat.aspectY);
}

HRESULT VideoDecoderFilter::StartStreaming() {
    CAutoLock lock(&m_csFilter);
    // An instance whose engine went to a newer one stays stopped.
    if (!mpeg2::startEngineStreaming(this)) return E_VIDEO_DECODER_IN_USE;
    FrameStoreLock::Scope stores(frameStores);
    road.startStreaming();
    rearmEndOfStream();
    startStillTimer();
    return S_OK;
}

// The receive lock waits for any Receive in progress. Stopping the timer under it lets a waiting
// onStillTimer tick see that the timer has ended.
HRESULT VideoDecoderFilter::StopStreaming() {
    CAutoLock filterLock(&m_csFilter);
    CAutoLock receiveLock(&m_csReceive);
    stopStillTimer();
    mpeg2::stopEngineStreaming(this);
    return S_OK;
}

// The timer is stopped before draining, so no still tick follows the drained frames.
HRESULT VideoDecoderFilter::EndOfStream() {
    CAutoLock lock(&m_csReceive);
    stopStillTimer();
    {
        FrameStoreLock::Scope stores(frameStores);
        road.drain();
    }
    videoInputEnded = true;
    // The output ends only once every input has ended.
    return endOutputWhenInputsHaveEnded();
}

HRESULT VideoDecoderFilter::EndFlush() {
    CAutoLock lock(&m_csReceive);
    {
        FrameStoreLock::Scope stores(frameStores);
        road.endFlush();
    }
    // After a flush, end of stream can be signalled again.
    rearmEndOfStream();
    return CTransformFilter::EndFlush();
}

// Runs without the receive lock. The rate reaches the road before the base class sees the segment.
HRESULT VideoDecoderFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    road.newSegment(rate);
    return CTransformFilter::NewSegment(start, stop, rate);
}
