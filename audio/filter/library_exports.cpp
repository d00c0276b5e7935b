// QuintaroAudio.ax: its one class-factory entry and the registration exports.
#include "audio/filter/audio_decoder_filter.h"
#include "audio/filter/audio_decoder_identity.h"

// Exposes the decoder filter to COM: one factory template pairs its class ID with CreateInstance
// and its setup data, and both registration exports go through AMovieDllRegisterServer2.
CFactoryTemplate g_Templates[] = {
    {kAudioDecoderName, &CLSID_AudioDecoderFilter, AudioDecoderFilter::CreateInstance, nullptr, &kAudioDecoderSetup},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
