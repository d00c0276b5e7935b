// IAudioDecoderControl: the player's handle on the audio decoder's output
// time offset.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

// Returned by the class factory while another instance of the filter in this
// process owns the decoding core (one decoding instance per process).
constexpr HRESULT E_AUDIO_DECODER_IN_USE = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0xA102);

// {1A8411D1-30CE-40A4-A168-05A0BA613D9C}
inline constexpr IID IID_IAudioDecoderControl = {
    0x1a8411d1, 0x30ce, 0x40a4, {0xa1, 0x68, 0x05, 0xa0, 0xba, 0x61, 0x3d, 0x9c}};

struct IAudioDecoderControl : public IUnknown {
    // The offset added to the start time of every stamped output sample.
    virtual HRESULT STDMETHODCALLTYPE GetTimeOffset(REFERENCE_TIME* offset) = 0;
    // Takes effect with the next stamped output sample.
    virtual HRESULT STDMETHODCALLTYPE SetTimeOffset(REFERENCE_TIME offset) = 0;
};
