// A filter without pins that, put into the engine's graph, notes the start
// time each run hands the filters and the graph clock's time then, and the
// clock's time at each pause from running.
#pragma once

#include <vector>

#include "dshow/base_filter.h"

class StartProbe final : public CBaseFilter {
public:
    struct Started {
        REFERENCE_TIME start;
        REFERENCE_TIME now;
    };
    StartProbe();
    // A new probe in the graph (counted; null when it could not join).
    static StartProbe* addTo(IGraphBuilder* graph);

    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    std::vector<Started> runs;
    std::vector<REFERENCE_TIME> pauses;

private:
    REFERENCE_TIME clockNow();
    CCritSec lock_;
};
