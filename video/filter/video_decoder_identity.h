// What names the video decoder filter to COM, the filter mapper and graphs.
#pragma once

#include <windows.h>

// {8C36E50C-1818-4B65-91BC-39E56E94A6AD}
extern "C" const CLSID CLSID_VideoDecoderFilter;

constexpr const WCHAR* kVideoDecoderName = L"Quintaro Video Decoder Filter";
constexpr DWORD kVideoDecoderMerit = 0x00880000;

constexpr const WCHAR* kVideoInPinName = L"Video In";
constexpr const WCHAR* kSubpictureInPinName = L"Subpicture In";
constexpr const WCHAR* kVideoOutPinName = L"Video Out";
constexpr const WCHAR* kClosedCaptionOutPinName = L"~Closed Caption Out";
