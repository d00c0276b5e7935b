// The platform identity the Overlay Mixer stands in for.
#pragma once

#include <windows.h>

// {CD8743A1-3736-11D0-9E69-00C04FD7C15B}, the platform's CLSID_OverlayMixer.
static const GUID kOverlayMixerClsid = {0xcd8743a1, 0x3736, 0x11d0, {0x9e, 0x69, 0x00, 0xc0, 0x4f, 0xd7, 0xc1, 0x5b}};
constexpr const WCHAR* kOverlayMixerName = L"Overlay Mixer";
