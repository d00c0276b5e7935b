/*
 * Runs a one-in, one-out transform. The input pin calls Receive under the receive lock; Receive
 * asks the output pin for a buffer stamped with the input sample's times and flags, lets Transform
 * fill it, and delivers it. End of stream, flushes and new segments are forwarded downstream as
 * they come. State changes take the filter lock: Pause starts streaming on leaving stopped, and
 * Stop stops it under the receive lock, so no Receive runs meanwhile. Three flags carry state
 * across calls: end of stream already sent for an unconnected input, the previous sample skipped,
 * and a quality change already reported.
 */
#include "transform_filter.h"

#include <new>

// The base filter gets this object's m_csFilter as its lock, the same lock the pins are given.
CTransformFilter::CTransformFilter(LPCTSTR objectName, IUnknown* outer, REFCLSID clsid)
    : CBaseFilter(objectName, outer, &m_csFilter, clsid) {}

// The filter owns both pins and deletes them with itself.
CTransformFilter::~CTransformFilter() {
    delete m_pInput;
    delete m_pOutput;
}

// The count is two even before the pins exist, because GetPin creates them.
int CTransformFilter::GetPinCount() { return 2; }

// The first call creates both pins together, so both exist or neither does. If either allocation
// fails, or a constructor reports failure through hr, both are dropped and null is returned; the
// next call then tries again. Index 0 is the input, 1 the output, and any other index gives null.
CBasePin* CTransformFilter::GetPin(int index) {
    if (!m_pInput) {
        HRESULT hr = S_OK;
        m_pInput = new (std::nothrow) CTransformInputPin(NAME("Transform input pin"), this, &hr, L"XForm In");
        if (!m_pInput) return nullptr;
        m_pOutput = new (std::nothrow) CTransformOutputPin(NAME("Transform output pin"), this, &hr, L"XForm Out");
        if (!m_pOutput || FAILED(hr)) {
            delete m_pInput;
            m_pInput = nullptr;
            delete m_pOutput;
            m_pOutput = nullptr;
            return nullptr;
        }
    }
    if (index == 0) return m_pInput;
    if (index == 1) return m_pOutput;
    return nullptr;
}

// There are four cases. Already paused changes nothing. An unconnected input sends end of stream
// once and pauses. An unconnected output just pauses. With both pins connected, StartStreaming
// runs under the receive lock only when coming from stopped, and the base Pause follows only if
// that succeeded. Every case clears the skip and quality flags.
STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // nothing to change
    } else if (!m_pInput || !m_pInput->IsConnected()) {
        // Nothing will ever arrive: tell downstream so that it can complete.
        if (m_pOutput && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            // The flag keeps repeated pauses from sending end of stream again; Stop clears it.
            m_bEOSDelivered = true;
        }
        m_State = State_Paused;
    } else if (!m_pOutput || !m_pOutput->IsConnected()) {
        m_State = State_Paused;
    } else {
        if (m_State == State_Stopped) {
            CAutoLock receiveLock(&m_csReceive);
            hr = StartStreaming();
        }
        if (SUCCEEDED(hr)) hr = CBaseFilter::Pause();
    }
    m_bSampleSkipped = false;
    m_bQualityChanged = false;
    return hr;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    // With either main pin unconnected nothing was streaming, so the base Stop alone is enough.
    if (m_State == State_Stopped) return S_OK;
    if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput || !m_pOutput->IsConnected()) {
        // Pins connected beside the two main ones still go inactive.
        CBaseFilter::Stop();
        m_bEOSDelivered = false;
        return S_OK;
    }
    // Decommitting the input allocator releases an upstream thread waiting for
    // a buffer; then Receive can be waited for under the receive lock.
    m_pInput->Inactive();
    CAutoLock receiveLock(&m_csReceive);
    m_pOutput->Inactive();
    // If StopStreaming fails, the base Stop is skipped, the filter keeps its state, and that error
    // is returned.
    HRESULT hr = StopStreaming();
    if (SUCCEEDED(hr)) {
        CBaseFilter::Stop();
        m_bEOSDelivered = false;
    }
    return hr;
}

// The default fails, so a filter that relies on this Receive has to supply Transform.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

// *output is filled only on success. The buffer is requested with the input's times where their
// flags mark them valid. It carries AM_GBF_PREVFRAMESKIPPED after a skip and AM_GBF_NOTASYNCPOINT
// for an input that is not a splice point. The output is marked discontinuous for an input
// discontinuity or after a skip, but only an input discontinuity clears the skip flag here.
HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* sample, IMediaSample** output) {
    *output = nullptr;
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)) flags |= AM_GBF_NOTASYNCPOINT;
    REFERENCE_TIME start = props->tStart;
    REFERENCE_TIME stop = props->tStop;
    bool haveStart = props->dwSampleFlags & AM_SAMPLE_TIMEVALID;
    bool haveStop = props->dwSampleFlags & AM_SAMPLE_STOPVALID;
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, haveStart ? &start : nullptr, haveStop ? &stop : nullptr, flags);
    if (FAILED(hr)) return hr;

    if (haveStart) {
        // A stop time is set only together with a start time; without a valid start both are
        // cleared, even when the stop flag is set.
        out->SetTime(&start, haveStop ? &stop : nullptr);
    } else {
        out->SetTime(nullptr, nullptr);
    }
    out->SetSyncPoint((props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT) ? TRUE : FALSE);
    bool discontinuity = (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) || m_bSampleSkipped;
    out->SetDiscontinuity(discontinuity ? TRUE : FALSE);
    if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) m_bSampleSkipped = false;
    out->SetPreroll((props->dwSampleFlags & AM_SAMPLE_PREROLL) ? TRUE : FALSE);
    LONGLONG mediaStart = 0, mediaStop = 0;
    // Media times are copied only when GetMediaTime returns exactly S_OK.
    if (sample->GetMediaTime(&mediaStart, &mediaStop) == S_OK) out->SetMediaTime(&mediaStart, &mediaStop);
    *output = out;
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* sample) {
    AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
    // Samples of any stream other than AM_STREAM_MEDIA are delivered as they came, without
    // Transform.
    if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);

    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(sample, &out);
    if (FAILED(hr)) return hr;
    hr = Transform(sample, out);
    if (FAILED(hr)) {
        out->Release();
        return hr;
    }
    if (hr == S_FALSE) {
        // A skipped sample marks the next one as following a gap.
        out->Release();
        m_bSampleSkipped = true;
        // The quality event goes out at most once between pauses, because Pause clears
        // m_bQualityChanged.
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = true;
        }
        return S_OK;
    }
    // Delivery clears the skip flag whatever its result, and the result is returned after the
    // output reference is dropped.
    hr = m_pOutput->Deliver(out);
    m_bSampleSkipped = false;
    out->Release();
    return hr;
}

HRESULT CTransformFilter::EndOfStream() {
    // Without an output pin these calls succeed and do nothing.
    if (!m_pOutput) return S_OK;
    return m_pOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() {
    if (!m_pOutput) return S_OK;
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CTransformFilter::EndFlush() {
    if (!m_pOutput) return S_OK;
    return m_pOutput->DeliverEndFlush();
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    if (!m_pOutput) return S_OK;
    return m_pOutput->DeliverNewSegment(start, stop, rate);
}
