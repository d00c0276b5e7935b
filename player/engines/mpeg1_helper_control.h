// The outside MPEG-1 filter that class-1 graphs take when it is installed,
// and the one control it offers the file engine.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {F282A9E4-5E74-4BA6-B6C4-6B4FD552216C}
inline constexpr CLSID CLSID_Mpeg1HelperFilter = {
    0xf282a9e4, 0x5e74, 0x4ba6, {0xb6, 0xc4, 0x6b, 0x4f, 0xd5, 0x52, 0x21, 0x6c}};
// {1ECDAA44-16A3-479A-9AE3-859203AE96B4}
inline constexpr IID IID_IMpeg1HelperControl = {
    0x1ecdaa44, 0x16a3, 0x479a, {0x9a, 0xe3, 0x85, 0x92, 0x03, 0xae, 0x96, 0xb4}};
// {1643E180-90F5-11CE-97D5-00AA0055595A}, the platform's Color Space Converter.
inline constexpr CLSID CLSID_ColorSpaceConverter = {
    0x1643e180, 0x90f5, 0x11ce, {0x97, 0xd5, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};

struct IMpeg1HelperControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE getBrightness(signed char* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE setBrightness(signed char value) = 0;
};
