/*
 * Hands the user-data block the engine is currently parsing to the closed-caption output pin as
 * one media sample. The engine's callback takes no arguments, so it reaches the pin through
 * registeredPin, which registerClosedCaptionPin and unregisterClosedCaptionPin set and clear.
 * deliverUserData returns 1 once a sample has been delivered. It returns 0 without reading the
 * block when there is no connected pin, no buffer or no buffer pointer.
 */
#include "video/filter/closed_caption_delivery.h"

#include <windows.h>

#include "video/engine/bitstream_ring.h"
#include "video/filter/video_pins.h"

namespace {

// Written by pin registration and read by the engine callback; a plain pointer with no locking, so
// the callback copies it once into a local before using it.
ClosedCaptionOutputPin* volatile registeredPin = nullptr;

}  // namespace

void registerClosedCaptionPin(ClosedCaptionOutputPin* pin) { registeredPin = pin; }

void unregisterClosedCaptionPin(ClosedCaptionOutputPin* pin) {
    // Clears the reference only when it still points at this pin, so a newer pin's registration
    // survives an older pin going away.
    if (registeredPin == pin) registeredPin = nullptr;
}

int ClosedCaptionOutputPin::deliverUserData() {
    ClosedCaptionOutputPin* pin = registeredPin;
    if (!pin || !pin->IsConnected()) return 0;
    IMediaSample* sample = nullptr;
    if (FAILED(pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0)) || !sample) return 0;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) {
        sample->Release();
        return 0;
    }
    // A block longer than the buffer is cut at the buffer's end; the engine
    // still skips the rest of it.
    const long size = sample->GetSize();
    // A negative size is passed as 0. copyUserData's result, the bytes actually copied, becomes
    // the sample's data length.
    const int count = mpeg2::copyUserData(data, size > 0 ? static_cast<uint32_t>(size) : 0);
    sample->SetActualDataLength(count);
    // Samples carry no time stamps, sync point or discontinuity flag.
    sample->SetTime(nullptr, nullptr);
    sample->SetSyncPoint(FALSE);
    sample->SetDiscontinuity(FALSE);
    pin->Deliver(sample);
    sample->Release();
    return 1;
}
