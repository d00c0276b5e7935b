/*
 * Describes the filter for registration: one input pin taking AC-3 audio and one output pin giving
 * PCM, each with a single media type, gathered into kAudioDecoderSetup.
 */
#include "audio/filter/audio_decoder_identity.h"

#include <dshow.h>

namespace {

// DVD packs are accepted on connection but not registered.
const AMOVIESETUP_MEDIATYPE kInputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_DOLBY_AC3};
const AMOVIESETUP_MEDIATYPE kOutputType = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};

// Input pin first (bOutput FALSE), output pin second; the 2 in kAudioDecoderSetup counts these
// entries.
const AMOVIESETUP_PIN kPins[] = {
    {kAudioInPinName, FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, &kInputType},
    {kAudioOutPinName, FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, L"Input", 1, &kOutputType},
};

}  // namespace

const AMOVIESETUP_FILTER kAudioDecoderSetup = {&CLSID_AudioDecoderFilter, kAudioDecoderName, kAudioDecoderMerit, 2,
                                               kPins};
