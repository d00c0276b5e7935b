// CMediaType, an AM_MEDIA_TYPE that owns its format block, and the free
// helpers for media types allocated with the COM task allocator.
#pragma once

#include <windows.h>
#include <dshow.h>

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    explicit CMediaType(const GUID* majorType);
    CMediaType(const AM_MEDIA_TYPE& type);
    CMediaType(const CMediaType& type);
    ~CMediaType();

    CMediaType& operator=(const AM_MEDIA_TYPE& type);
    CMediaType& operator=(const CMediaType& type);
    // Types, subtypes, format types and format blocks all equal.
    bool operator==(const CMediaType& other) const;
    bool operator!=(const CMediaType& other) const { return !(*this == other); }

    // Deep copy; E_OUTOFMEMORY when the format block cannot be copied.
    HRESULT Set(const AM_MEDIA_TYPE& type);

    BOOL IsValid() const { return majortype != GUID_NULL; }
    const GUID* Type() const { return &majortype; }
    const GUID* Subtype() const { return &subtype; }
    const GUID* FormatType() const { return &formattype; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }

    void SetType(const GUID* type) { majortype = *type; }
    void SetSubtype(const GUID* type) { subtype = *type; }
    void SetFormatType(const GUID* type) { formattype = *type; }
    void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }
    // A size of 0 means variable-size samples.
    void SetSampleSize(ULONG size);
    void SetVariableSize() { bFixedSizeSamples = FALSE; }

    // Replaces the format block with a copy of the given bytes.
    BOOL SetFormat(const BYTE* data, ULONG length);
    // A new zero-filled format block of the given length (null on failure).
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes the format block, keeping its leading bytes.
    BYTE* ReallocFormatBuffer(ULONG length);
    void ResetFormatBuffer();

    // Back to the empty type (no major type, fixed samples of size 1).
    void InitMediaType();

    // A major type or subtype of GUID_NULL, or a format type of GUID_NULL,
    // leaves that part open.
    BOOL IsPartiallySpecified() const;
    // This type matches a partial one in every part the partial one names.
    BOOL MatchesPartial(const CMediaType* partial) const;
};

// Frees the format block and the pUnk of a media type held by value.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& type);
// Frees a media type allocated with CoTaskMemAlloc, and its format block.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* type);
// A task-allocated deep copy, or null when out of memory.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source);
// Deep copy into an uninitialised target.
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);

// Image size of an uncompressed bitmap: rows padded to 4 bytes, times the
// absolute height.
DWORD GetBitmapSize(const BITMAPINFOHEADER* header);
