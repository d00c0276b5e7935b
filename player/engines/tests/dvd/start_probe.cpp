/*
 * Each state change checks m_State under lock_ before the base class updates it, so only a pause
 * from running and a run from a non-running state are recorded.
 */
#include "start_probe.h"

StartProbe::StartProbe() : CBaseFilter(TEXT("Start probe"), nullptr, &lock_, CLSID_NULL) {}

StartProbe* StartProbe::addTo(IGraphBuilder* graph) {
    StartProbe* probe = new StartProbe;
    // The caller's reference: when joining fails it is released again and null comes back.
    probe->AddRef();
    if (!graph || FAILED(graph->AddFilter(probe, L"Start probe"))) {
        probe->Release();
        return nullptr;
    }
    return probe;
}

REFERENCE_TIME StartProbe::clockNow() {
    REFERENCE_TIME now = 0;
    // Without a clock the time reads as zero.
    if (m_pClock) m_pClock->GetTime(&now);
    return now;
}

STDMETHODIMP StartProbe::Pause() {
    CAutoLock hold(&lock_);
    if (m_State == State_Running) pauses.push_back(clockNow());
    return CBaseFilter::Pause();
}

STDMETHODIMP StartProbe::Run(REFERENCE_TIME start) {
    CAutoLock hold(&lock_);
    if (m_State != State_Running) runs.push_back({start, clockNow()});
    return CBaseFilter::Run(start);
}
