// From a received sample to delivered frames: pack unwrapping, feeding the
// engine, picture selection, time stamps, conversion and delivery.
#include <algorithm>

#include "video/engine/engine_state.h"
#include "video/filter/core/frame_timing.h"
#include "video/filter/core/pack_unwrap.h"
#include "video/filter/core/payload_pieces.h"
#include "video/filter/filter_records.h"
#include "video/filter/output_control.h"
#include "video/filter/video_decoder_filter.h"

namespace {

// Each pass consumes input or ends a picture; the bound only guards against
// an engine that would stop doing so.
constexpr int kMaximumPasses = 1 << 16;

bool pictureCanBeShown() { return videoStreamState.pictureState >= vfilter::kWaitReference; }

}  // namespace

void VideoDecoderFilter::softReset() {
  videoStreamState.pictureState = vfilter::kWaitIntra;
  mpeg2::resetDecoder();
  videoStreamState.lastOutputTime = 0;
}

void VideoDecoderFilter::fullReset() {
  softReset();
  videoStreamState.pictureState = vfilter::kWaitSequence;
  vfilter::rearmAfterFullReset(filmDetectState);
}

void VideoDecoderFilter::computeFrameDuration() {
  videoStreamState.frameDuration =
      vfilter::computeFrameDuration(videoStreamState.baseFrameDuration, videoStreamState.playbackRate,
                                    presentationSettings.deinterlaceMode, filmDetectState.filmDetected);
}

HRESULT VideoDecoderFilter::Receive(IMediaSample* sample) {
  CAutoLock lock(&m_csReceive);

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
      lastDiscontinuityTick = GetTickCount();
    sample2->Release();
  }

  const bool wasPending = videoStreamState.flushPending || videoStreamState.resetPending;
  if (videoStreamState.flushPending) {
    fullReset();
  } else if (videoStreamState.resetPending && videoStreamState.pictureState >= vfilter::kWaitReference) {
    softReset();
  }
  if (wasPending) {
    videoStreamState.flushPending = videoStreamState.resetPending = false;
    selectOutputFormat(nullptr);
  }

  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return S_OK;
  const long actual = sample->GetActualDataLength();
  size_t length = actual > 0 ? static_cast<size_t>(actual) : 0;
  if (packMode) {
    const vfilter::PackPayload payload = vfilter::unwrapDvdPack(data, length);
    if (!payload.found) return S_OK;
    data += payload.offset;
    length = payload.length;
  }

  REFERENCE_TIME start = 0, stop = 0;
  const HRESULT timeResult = sample->GetTime(&start, &stop);
  appendPayload(data, length, timeResult == S_OK || timeResult == VFW_S_NO_STOP_TIME, start);
  dataSinceDelivery = true;
  for (int pass = 0; pass < kMaximumPasses && mpeg2::hasDecodableData(); ++pass) deliverNextFrame();
  lastReceiveTick = GetTickCount();
  return S_OK;
}

void VideoDecoderFilter::appendPayload(const BYTE* data, size_t length, bool timed, REFERENCE_TIME start) {
  for (size_t done = 0; done < length;) {
    const size_t piece = vfilter::nextPieceLength(length, done);
    const uint32_t position = mpeg2::appendBitstream(data + done, static_cast<uint32_t>(piece));
    if (timed && done == 0) {
      const mpeg2::ReferenceTime time = start;
      mpeg2::pushPts(position, &time);
    }
    done += piece;
  }
}

bool VideoDecoderFilter::decodeUntilFrame(int64_t pictureTime, mpeg2::FramePlanes* planes, int64_t* outTime) {
  if (!mpeg2::decodeNextPictureHeaders()) return false;
  const int codingType = mpeg2::pictureCodingType();
  if (!vfilter::picturePasses(videoStreamState.pictureState, codingType)) return false;
  if (codingType != vfilter::kPictureB) vfilter::noteReferencePicture(videoStreamState.referenceTimes, pictureTime);
  mpeg2::decodePicture(planes);
  while (!mpeg2::isFrameComplete()) {
    if (!mpeg2::decodeNextPictureHeaders()) return false;
    mpeg2::decodePicture(planes);
  }
  *outTime = vfilter::displayTime(videoStreamState.referenceTimes, mpeg2::pictureCodingType(), pictureTime);
  return true;
}

bool VideoDecoderFilter::nextDisplayFrame(int64_t pictureTime, mpeg2::FramePlanes* planes, int64_t* outTime) {
  if (videoStreamState.pictureState == vfilter::kWaitSequence) {
    mpeg2::SequenceInfo info{};
    if (!mpeg2::openSequence(&info)) return false;
    videoStreamState.pictureState = vfilter::kWaitIntra;
    videoStreamState.baseFrameDuration = vfilter::baseFrameDuration(info.frameRateCode);
    computeFrameDuration();
  }
  if (!decodeUntilFrame(pictureTime, planes, outTime)) return false;
  videoStreamState.pictureState = vfilter::stateAfterPicture(videoStreamState.pictureState);
  return true;
}

IMediaSample* VideoDecoderFilter::deliveryBuffer(BYTE** data) {
  IMediaSample* sample = nullptr;
  if (!m_pOutput || !m_pOutput->IsConnected()) return nullptr;
  if (FAILED(m_pOutput->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) return nullptr;
  if (FAILED(sample->GetPointer(data)) || !*data) {
    sample->Release();
    return nullptr;
  }
  applyOutputTypeChange(sample);
  return sample;
}

namespace {

void setFrameLength(IMediaSample* sample, const CMediaType& type) {
  const long size = sample->GetSize();
  long frame = static_cast<long>(type.GetSampleSize());
  if (frame <= 0 || frame > size) frame = size;
  sample->SetActualDataLength(frame);
}

}  // namespace

bool VideoDecoderFilter::deliverNextFrame() {
  mpeg2::ReferenceTime found = 0;
  if (!mpeg2::findPts(&found)) found = 0;
  mpeg2::FramePlanes planes = nullptr;
  int64_t outTime = 0;
  if (!nextDisplayFrame(found, &planes, &outTime)) return false;

  const REFERENCE_TIME start = vfilter::frameStartTime(outTime, videoStreamState.lastOutputTime);
  videoStreamState.lastOutputTime = start;
  const REFERENCE_TIME stop = start + videoStreamState.frameDuration;
  lastDeliveryTick = GetTickCount();
  dataSinceDelivery = false;
  if (videoStreamState.pictureState != vfilter::kRunning) return false;

  BYTE* data = nullptr;
  IMediaSample* sample = deliveryBuffer(&data);
  if (!sample) return false;
  if (vfilter::noteDeliveredFrame(filmDetectState, mpeg2::isRepeatFirstFieldFrame() != 0)) computeFrameDuration();
  const size_t size = static_cast<size_t>(sample->GetSize());
  convertOutputFrame(planes, data, size);
  setFrameLength(sample, m_pOutput->CurrentMediaType());

  REFERENCE_TIME streamTime = 0;
  REFERENCE_TIME timedStart = start, timedStop = stop;
  if (m_pClock && SUCCEEDED(StreamTime(streamTime)) && vfilter::inClockWindow(start, streamTime)) {
    sample->SetSyncPoint(TRUE);
    sample->SetTime(&timedStart, &timedStop);
  } else {
    sample->SetSyncPoint(FALSE);
    sample->SetTime(nullptr, nullptr);
  }
  compositeSubpicture(data, size, start);
  stampLogoIfDue(data, size);
  m_pOutput->Deliver(sample);
  videoStreamState.lastOutputTime = stop;
  sample->Release();

  if (FrameCallback callback = presentationSettings.frameCallback)
    callback(planes, inputPictureFormat.width, inputPictureFormat.height, inputPictureFormat.aspectX,
             inputPictureFormat.aspectY);
  lastDeliveryTick = GetTickCount();
  return true;
}

void VideoDecoderFilter::deliverDrainedFrame(mpeg2::FramePlanes planes, int64_t outTime) {
  BYTE* data = nullptr;
  IMediaSample* sample = deliveryBuffer(&data);
  if (!sample) return;
  const size_t size = static_cast<size_t>(sample->GetSize());
  convertOutputFrame(planes, data, size);
  setFrameLength(sample, m_pOutput->CurrentMediaType());
  if (outTime != 0) videoStreamState.lastOutputTime = outTime;
  REFERENCE_TIME start = vfilter::drainStartTime(outTime, videoStreamState.lastOutputTime);
  REFERENCE_TIME stop = start + videoStreamState.frameDuration;
  sample->SetSyncPoint(TRUE);
  sample->SetTime(&start, &stop);
  compositeSubpicture(data, size, start);
  stampLogoAlways(data, size);
  m_pOutput->Deliver(sample);
  videoStreamState.lastOutputTime = stop;
  sample->Release();
}

void VideoDecoderFilter::drainAtEndOfStream() {
  mpeg2::signalEndOfStream();
  for (int pass = 0; pass < kMaximumPasses && !mpeg2::isDrained(); ++pass) {
    mpeg2::ReferenceTime found = 0;
    if (!mpeg2::findPts(&found)) found = 0;
    mpeg2::FramePlanes planes = nullptr;
    int64_t outTime = 0;
    if (!nextDisplayFrame(found, &planes, &outTime)) continue;
    deliverDrainedFrame(planes, outTime);
  }
  // The newest reference picture is shown only when a next one arrives; at
  // the end there is none, so it is delivered here.
  mpeg2::FramePlanes last = nullptr;
  if (pictureCanBeShown() && mpeg2::flushLastReference(&last))
    deliverDrainedFrame(last, videoStreamState.referenceTimes.current);
}

void VideoDecoderFilter::redeliverStillFrame() {
  if (!pictureCanBeShown() || mpeg2::pictureCodingType() != vfilter::kPictureI) return;
  BYTE* data = nullptr;
  IMediaSample* sample = deliveryBuffer(&data);
  if (!sample) return;
  mpeg2::FramePlanes planes = nullptr;
  mpeg2::lastDecodedFramePlanes(&planes);
  const size_t size = static_cast<size_t>(sample->GetSize());
  convertOutputFrame(planes, data, size);
  setFrameLength(sample, m_pOutput->CurrentMediaType());
  sample->SetTime(nullptr, nullptr);
  sample->SetSyncPoint(FALSE);
  compositeSubpicture(data, size, 0);
  stampLogoAlways(data, size);
  m_pOutput->Deliver(sample);
  sample->Release();
}

HRESULT VideoDecoderFilter::StartStreaming() {
  CAutoLock lock(&m_csFilter);
  videoStreamState.flushPending = true;
  lastDiscontinuityTick = lastDeliveryTick = lastReceiveTick = 0;
  dataSinceDelivery = false;
  rearmEndOfStream();
  startStillTimer();
  return S_OK;
}

HRESULT VideoDecoderFilter::StopStreaming() {
  CAutoLock filterLock(&m_csFilter);
  CAutoLock receiveLock(&m_csReceive);
  stopStillTimer();
  return S_OK;
}

HRESULT VideoDecoderFilter::EndOfStream() {
  CAutoLock lock(&m_csReceive);
  stopStillTimer();
  drainAtEndOfStream();
  videoInputEnded = true;
  return endOutputWhenInputsHaveEnded();
}

HRESULT VideoDecoderFilter::EndFlush() {
  CAutoLock lock(&m_csReceive);
  videoStreamState.flushPending = true;
  rearmEndOfStream();
  return CTransformFilter::EndFlush();
}

HRESULT VideoDecoderFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  videoStreamState.playbackRate = rate;
  videoStreamState.resetPending = true;
  return CTransformFilter::NewSegment(start, stop, rate);
}
