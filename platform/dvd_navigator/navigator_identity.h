// Who the navigator stand-in is: the platform's DVD Navigator class id and
// name, its three output pins and the class of its saved states.
#pragma once

#include <windows.h>

#include "dshow/missing_declarations.h"

// {9B8C4620-2C1A-11D0-8493-00A02438AD48}
inline constexpr CLSID CLSID_DvdNavigatorStandIn = {
    0x9b8c4620, 0x2c1a, 0x11d0, {0x84, 0x93, 0x00, 0xa0, 0x24, 0x38, 0xad, 0x48}};
// The class of the IDvdState objects, which OleLoadFromStream creates
// again from a bookmark. {A4C1E2F0-6B1D-4E55-9C3A-7D2E01B5F3A8}
inline constexpr CLSID CLSID_DvdNavigatorState = {
    0xa4c1e2f0, 0x6b1d, 0x4e55, {0x9c, 0x3a, 0x7d, 0x2e, 0x01, 0xb5, 0xf3, 0xa8}};
// The video decoder's subpicture property set, AM_KSPROPSETID_DvdSubPic.
inline constexpr GUID kDvdSubpicturePropertySet = {
    0xac390460, 0x43af, 0x11d0, {0xbd, 0x6a, 0x00, 0x35, 0x05, 0xc1, 0x03, 0xa9}};

inline constexpr const WCHAR* kDvdNavigatorName = L"DVD Navigator";
inline constexpr const WCHAR* kDvdStateName = L"DVD Navigator State";
inline constexpr DWORD kDvdNavigatorMerit = 0x00200000;  // MERIT_DO_NOT_USE: only created by class id
inline constexpr const WCHAR* kVideoPinName = L"Video";
inline constexpr const WCHAR* kAudioPinName = L"AC3";
inline constexpr const WCHAR* kSubpicturePinName = L"SubPicture";

extern const AMOVIESETUP_FILTER kDvdNavigatorSetup;
