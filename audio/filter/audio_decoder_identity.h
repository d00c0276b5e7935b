// Who the audio decoder filter is: class id, name, merit and the pins and
// media types it registers.
#pragma once

#include <windows.h>

#include "dshow/missing_declarations.h"

// {DB791313-CABB-461C-B74A-4CDC16D1E236}
inline constexpr CLSID CLSID_AudioDecoderFilter = {
    0xdb791313, 0xcabb, 0x461c, {0xb7, 0x4a, 0x4c, 0xdc, 0x16, 0xd1, 0xe2, 0x36}};

inline constexpr const WCHAR* kAudioDecoderName = L"Quintaro Audio Decoder Filter";
inline constexpr DWORD kAudioDecoderMerit = 0x00880000;
inline constexpr const WCHAR* kAudioInPinName = L"Audio In";
inline constexpr const WCHAR* kAudioOutPinName = L"Audio Out";

// The filter, its two pins and their types, for the filter mapper.
extern const AMOVIESETUP_FILTER kAudioDecoderSetup;
