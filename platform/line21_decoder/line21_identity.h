// The platform identity the Line 21 Decoder stands in for.
#pragma once

#include <windows.h>

// {6E8D4A20-310C-11D0-B79A-00AA003767A7}, the platform's CLSID_Line21Decoder.
static const GUID kLine21DecoderClsid = {0x6e8d4a20, 0x310c, 0x11d0, {0xb7, 0x9a, 0x00, 0xaa, 0x00, 0x37, 0x67, 0xa7}};
// {6E8D4A21-310C-11D0-B79A-00AA003767A7}
static const GUID kIidAmLine21Decoder = {0x6e8d4a21, 0x310c, 0x11d0, {0xb7, 0x9a, 0x00, 0xaa, 0x00, 0x37, 0x67, 0xa7}};
constexpr const WCHAR* kLine21DecoderName = L"Line 21 Decoder";
