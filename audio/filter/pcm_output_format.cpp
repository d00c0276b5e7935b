/*
 * Builds and checks the filter's single output format, 16-bit stereo PCM in a WAVEFORMATEX, and
 * reads the sample rate an input type carries. setPcmOutputType and isPcmOutputType both use fill,
 * so the type offered and the type accepted come from the same field values. inputSampleRate falls
 * back to kDefaultSampleRate when waveSampleRate finds no usable rate.
 */
#include "audio/filter/pcm_output_format.h"

#include <mmreg.h>

namespace {

// Size of WAVEFORMATEX with no extra bytes; both readers require at least this many format bytes
// before casting.
constexpr ULONG kWaveFormatBytes = 18;

bool isAc3Rate(DWORD rate) { return rate == 48000 || rate == 44100 || rate == 32000; }

void fill(WAVEFORMATEX* wave, int32_t rate) {
    wave->wFormatTag = WAVE_FORMAT_PCM;
    wave->nChannels = 2;
    wave->nSamplesPerSec = static_cast<DWORD>(rate);
    // Four bytes per frame (two channels of two bytes), so 48000 Hz gives 192000 bytes per second.
    wave->nAvgBytesPerSec = static_cast<DWORD>(rate) * 4;
    wave->nBlockAlign = 4;
    wave->wBitsPerSample = 16;
    wave->cbSize = 0;
}

}  // namespace

int32_t waveSampleRate(const CMediaType& type) {
    if (*type.FormatType() != FORMAT_WaveFormatEx || !type.Format() || type.FormatLength() < kWaveFormatBytes) return 0;
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    // Any rate other than the three listed maps to 0, so a 22050 Hz type counts as announcing no
    // rate.
    return isAc3Rate(wave->nSamplesPerSec) ? static_cast<int32_t>(wave->nSamplesPerSec) : 0;
}

int32_t inputSampleRate(const CMediaType& input) {
    int32_t rate = waveSampleRate(input);
    return rate ? rate : kDefaultSampleRate;
}

HRESULT setPcmOutputType(CMediaType* type, int32_t rate) {
    static_assert(sizeof(WAVEFORMATEX) == kWaveFormatBytes);
    auto* wave = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(kWaveFormatBytes));
    if (!wave) return E_OUTOFMEMORY;
    fill(wave, rate);
    type->SetType(&MEDIATYPE_Audio);
    type->SetSubtype(&MEDIASUBTYPE_PCM);
    type->SetFormatType(&FORMAT_WaveFormatEx);
    return S_OK;
}

bool isPcmOutputType(const CMediaType& type, int32_t rate) {
    if (*type.Type() != MEDIATYPE_Audio || *type.Subtype() != MEDIASUBTYPE_PCM) return false;
    if (*type.FormatType() != FORMAT_WaveFormatEx || !type.Format() || type.FormatLength() < kWaveFormatBytes) {
        return false;
    }
    // Building the expected struct with fill keeps this check in step with what setPcmOutputType
    // writes.
    WAVEFORMATEX expected{};
    fill(&expected, rate);
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type.Format());
    return wave->wFormatTag == expected.wFormatTag && wave->nChannels == expected.nChannels &&
           wave->nSamplesPerSec == expected.nSamplesPerSec && wave->nAvgBytesPerSec == expected.nAvgBytesPerSec &&
           wave->nBlockAlign == expected.nBlockAlign && wave->wBitsPerSample == expected.wBitsPerSample;
}
