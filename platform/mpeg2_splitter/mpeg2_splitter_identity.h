// The platform identity the MPEG-2 Splitter stands in for.
#pragma once

#include <windows.h>

// {3AE86B20-7BE8-11D1-ABE6-00A0C905F375}, the platform's MPEG-2 Splitter.
static const GUID kMpeg2SplitterClsid = {0x3ae86b20, 0x7be8, 0x11d1, {0xab, 0xe6, 0x00, 0xa0, 0xc9, 0x05, 0xf3, 0x75}};
constexpr const WCHAR* kMpeg2SplitterName = L"MPEG-2 Splitter";

// Above Wine's GStreamer splitter (0x00800000), so that automatic graph
// building tries this one first for program streams.
constexpr DWORD kMpeg2SplitterMerit = 0x00800000 + 0x100;

// {e06d8022-db46-11cf-b4d1-00805f6cbbea} and {e06d8026-...}.
static const GUID kSubtypeMpeg2Program = {0xe06d8022, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
static const GUID kSubtypeMpeg2Video = {0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
