// The Line 21 Decoder's private interface for tests: the text of its caption
// screen, and every screen it has shown since streaming started.
#pragma once

#include <windows.h>
#include <unknwn.h>

// {5B0F2C8E-7A41-4D1B-9C63-2E8A41D07F15}
static const GUID IID_ICaptionScreenText = {
    0x5b0f2c8e, 0x7a41, 0x4d1b, {0x9c, 0x63, 0x2e, 0x8a, 0x41, 0xd0, 0x7f, 0x15}};

struct ICaptionScreenText : public IUnknown {
    // The displayed rows that hold text, joined by '\n', NUL-terminated; cut
    // to capacity.
    virtual HRESULT STDMETHODCALLTYPE GetScreenText(LPWSTR buffer, ULONG capacity) = 0;
    // The displayed screens in the order they were shown (the text of each,
    // an empty one when the screen was cleared), up to 1,024 of them.
    virtual HRESULT STDMETHODCALLTYPE GetShownCount(ULONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetShownText(ULONG index, LPWSTR buffer, ULONG capacity) = 0;
};
