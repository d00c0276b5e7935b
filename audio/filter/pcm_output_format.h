// The one output type: 16-bit stereo PCM at the stream's sample rate.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <cstdint>

#include "dshow/media_type.h"

constexpr int32_t kDefaultSampleRate = 48000;

// 48000, 44100 or 32000 when the type is a well-formed WAVEFORMATEX of
// one of them, else 0.
int32_t waveSampleRate(const CMediaType& type);

// The rate an AC-3 input type announces; 48 kHz (the DVD rate) when it
// announces none.
int32_t inputSampleRate(const CMediaType& input);

// MEDIATYPE_Audio / MEDIASUBTYPE_PCM / FORMAT_WaveFormatEx with the 18-byte
// format block; the sample-size fields are left as the type had them.
HRESULT setPcmOutputType(CMediaType* type, int32_t rate);

// Exactly the type setPcmOutputType gives for rate (sample sizes aside).
bool isPcmOutputType(const CMediaType& type, int32_t rate);
