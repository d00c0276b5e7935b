// The classes and interfaces the DVD engine's graph is made of, as the
// platform and the two decoder libraries name them. The engine reaches the
// filters only through COM, so it links none of their code.
#pragma once

#include <windows.h>
#include <dshow.h>

#include "../../audio/filter/audio_decoder_control.h"
#include "../../platform/line21_decoder/am_line21_decoder.h"
#include "../../video/filter/video_decoder_control.h"

namespace dvdengine {

// {9B8C4620-2C1A-11D0-8493-00A02438AD48}
inline constexpr CLSID kDvdNavigatorClass = {
    0x9b8c4620, 0x2c1a, 0x11d0, {0x84, 0x93, 0x00, 0xa0, 0x24, 0x38, 0xad, 0x48}};
// {CD8743A1-3736-11D0-9E69-00C04FD7C15B}
inline constexpr CLSID kOverlayMixerClass = {
    0xcd8743a1, 0x3736, 0x11d0, {0x9e, 0x69, 0x00, 0xc0, 0x4f, 0xd7, 0xc1, 0x5b}};
// {DB791313-CABB-461C-B74A-4CDC16D1E236}
inline constexpr CLSID kAudioDecoderClass = {
    0xdb791313, 0xcabb, 0x461c, {0xb7, 0x4a, 0x4c, 0xdc, 0x16, 0xd1, 0xe2, 0x36}};
// {8C36E50C-1818-4B65-91BC-39E56E94A6AD}
inline constexpr CLSID kVideoDecoderClass = {
    0x8c36e50c, 0x1818, 0x4b65, {0x91, 0xbc, 0x39, 0xe5, 0x6e, 0x94, 0xa6, 0xad}};
// {D4C4A372-2FCC-4B3D-8E5D-551E7DCE4C07}
inline constexpr IID kVideoDecoderControlIid = {
    0xd4c4a372, 0x2fcc, 0x4b3d, {0x8e, 0x5d, 0x55, 0x1e, 0x7d, 0xce, 0x4c, 0x07}};
// {6E8D4A21-310C-11D0-B79A-00AA003767A7}
inline constexpr IID kLine21DecoderIid = {0x6e8d4a21, 0x310c, 0x11d0, {0xb7, 0x9a, 0x00, 0xaa, 0x00, 0x37, 0x67, 0xa7}};
// {86303D6D-1C4A-4087-AB42-F711167048EF}
inline constexpr IID kDvdStateIid = {0x86303d6d, 0x1c4a, 0x4087, {0xab, 0x42, 0xf7, 0x11, 0x16, 0x70, 0x48, 0xef}};

inline constexpr const WCHAR* kNavigatorName = L"DVD Navigator";
inline constexpr const WCHAR* kMixerName = L"Overlay Mixer";
inline constexpr const WCHAR* kAudioDecoderName = L"Quintaro Audio Decoder Filter";
inline constexpr const WCHAR* kVideoDecoderName = L"Quintaro Video Decoder Filter";
inline constexpr const WCHAR* kVideoRendererName = L"Video Renderer";
inline constexpr const WCHAR* kSoundRendererName = L"Default DirectSound Device";
inline constexpr const WCHAR* kLine21DecoderName = L"Line 21 Decoder";
inline constexpr const WCHAR* kCaptionPinName = L"~Closed Caption Out";
inline constexpr const WCHAR* kBookmarkStreamName = L"DVDBookmarks";

}  // namespace dvdengine
