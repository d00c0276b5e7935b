// The navigator's side of the decoder's subpicture property set: the
// palette, the button highlight and the composite switch, and the thread
// that hands them over when the pictures they belong to are shown.
#include "platform/dvd_navigator/navigator_filter.h"

#include <dvdmedia.h>

#include <algorithm>
#include <chrono>

#include "platform/dvd_navigator/core/subpicture_properties.h"
#include "platform/dvd_navigator/navigator_identity.h"

using namespace dvdnav;

namespace {

bool hasButtons(const Highlight& h) { return h.status != 0 && h.buttonCount > 0; }

bool isMenu(Domain d) { return d == Domain::ManagerMenu || d == Domain::TitleSetMenu; }

}  // namespace

void DvdNavigator::sendPalette(REFERENCE_TIME due) {
    const Pgc* pgc = machine_->pgc();
    if (!pgc || pgc == lastPalettePgc_) return;
    const bool otherChainShown = lastPalettePgc_ != nullptr;
    lastPalettePgc_ = pgc;
    TimedProperty p{TimedProperty::Kind::Palette, due, false, false, Highlight{}, {}};
    paletteProperty(*pgc, p.palette);
    if (!otherChainShown) {
        // Before the chain's first unit reaches the decoder.
        setPaletteProperty(p.palette);
        return;
    }
    timedProperties_.push_back(p);
    propertiesQueued_.notify_all();
}

void DvdNavigator::setPaletteProperty(const uint8_t palette[64]) {
    IKsPropertySet* set = pins_[2]->downstreamProperties();
    if (!set) return;
    set->Set(kDvdSubpicturePropertySet, AM_PROPERTY_DVDSUBPIC_PALETTE, nullptr, 0, const_cast<uint8_t*>(palette), 64);
    set->Release();
}

void DvdNavigator::sendHighlightOf(const Highlight& h, bool action) {
    IKsPropertySet* set = pins_[2]->downstreamProperties();
    if (!set) return;
    uint8_t record[24];
    highlightProperty(h, hasButtons(h) ? machine_->selectedButton() : 0, action, record);
    set->Set(kDvdSubpicturePropertySet, AM_PROPERTY_DVDSUBPIC_HLI, nullptr, 0, record, sizeof record);
    set->Release();
}

void DvdNavigator::sendHighlight(bool action) {
    if (!machine_) return;
    // What is due already goes first, so that a selection meets the
    // highlight of the picture on screen.
    applyDueProperties();
    lastHighlightButton_ = machine_->hasButtons() ? machine_->selectedButton() : 0;
    const bool waiting = std::any_of(timedProperties_.begin(), timedProperties_.end(),
                                     [](const TimedProperty& p) { return p.kind == TimedProperty::Kind::Highlight; });
    // With nothing waiting the reader's highlight is the screen's. Else a
    // selection shows on the menu on screen; on a title's last pictures it
    // waits for the menu's own highlight, which takes the selection along.
    if (!waiting) {
        screenHighlight_ = machine_->highlight();
        sendHighlightOf(screenHighlight_, action);
    } else if (hasButtons(screenHighlight_)) {
        sendHighlightOf(screenHighlight_, action);
    }
}

void DvdNavigator::sendComposite() {
    if (!machine_) return;
    const int value = screenMenu_ || machine_->subpictureShown() ? 1 : 0;
    if (value == lastCompositeValue_) return;
    lastCompositeValue_ = value;
    IKsPropertySet* set = pins_[2]->downstreamProperties();
    if (!set) return;
    AM_PROPERTY_COMPOSIT_ON on = value;
    set->Set(kDvdSubpicturePropertySet, AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON, nullptr, 0, &on, sizeof on);
    set->Release();
}

void DvdNavigator::queueHighlight(REFERENCE_TIME due, bool action) {
    lastHighlightButton_ = machine_->hasButtons() ? machine_->selectedButton() : 0;
    TimedProperty p{TimedProperty::Kind::Highlight, due, action, false, machine_->highlight(), {}};
    timedProperties_.push_back(p);
    propertiesQueued_.notify_all();
}

void DvdNavigator::queueComposite(REFERENCE_TIME due) {
    const int menu = isMenu(machine_->domain()) ? 1 : 0;
    if (menu == lastQueuedMenu_) return;
    lastQueuedMenu_ = menu;
    TimedProperty p{TimedProperty::Kind::Composite, due, false, menu != 0, Highlight{}, {}};
    timedProperties_.push_back(p);
    propertiesQueued_.notify_all();
}

void DvdNavigator::dropTimedProperties() {
    // The flush took the pictures they belong to, and the decoder's
    // highlight with them; no chain's subtitles are left on screen.
    timedProperties_.clear();
    screenHighlight_ = Highlight{};
    lastQueuedMenu_ = -1;
    lastPalettePgc_ = nullptr;
}

void DvdNavigator::applyTimedProperty(const TimedProperty& p) {
    switch (p.kind) {
        case TimedProperty::Kind::Composite:
            screenMenu_ = p.menu;
            sendComposite();
            break;
        case TimedProperty::Kind::Palette: setPaletteProperty(p.palette); break;
        case TimedProperty::Kind::Highlight:
            screenHighlight_ = p.highlight;
            sendHighlightOf(screenHighlight_, p.action);
            break;
    }
}

bool DvdNavigator::screenTime(REFERENCE_TIME& now) {
    if (m_State == State_Running) return SUCCEEDED(StreamTime(now));
    if (m_State == State_Paused) {
        now = pausePosition_;
        return true;
    }
    return false;
}

void DvdNavigator::startPropertyThread() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (propertyThreadRunning_) return;
    if (propertyThread_.joinable()) propertyThread_.join();
    propertyThreadRunning_ = true;
    propertyThread_ = std::thread([this] { propertyLoop(); });
}

void DvdNavigator::stopPropertyThread() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        propertyThreadRunning_ = false;
        timedProperties_.clear();
        propertiesQueued_.notify_all();
    }
    if (propertyThread_.joinable()) propertyThread_.join();
}

REFERENCE_TIME DvdNavigator::applyDueProperties() {
    while (!timedProperties_.empty()) {
        REFERENCE_TIME now = 0;
        // Without a clock (a stopped graph, or none) nothing is on screen
        // to wait for.
        const REFERENCE_TIME due = timedProperties_.front().due;
        if (due != 0 && screenTime(now) && due > now) return due - now;
        const TimedProperty p = timedProperties_.front();
        timedProperties_.pop_front();
        if (machine_) applyTimedProperty(p);
    }
    return -1;
}

void DvdNavigator::propertyLoop() {
    std::unique_lock<std::mutex> held(mutex_);
    while (propertyThreadRunning_) {
        const REFERENCE_TIME wait = applyDueProperties();
        if (wait < 0)
            propertiesQueued_.wait(held);
        else
            propertiesQueued_.wait_for(held, std::chrono::milliseconds(std::min<REFERENCE_TIME>(wait / 10000 + 1, 20)));
    }
}
