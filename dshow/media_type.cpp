/*
 * A media type that owns its format block, plus the helpers that copy and free task-allocated
 * types. The format block and any whole AM_MEDIA_TYPE come from CoTaskMemAlloc and go back through
 * CoTaskMemFree. Each copy path runs through CopyMediaType, which duplicates the block and adds a
 * reference to pUnk, and each release path runs through FreeMediaType, which frees the block and
 * releases pUnk. CMediaType's constructors start from InitMediaType, so Set can free whatever the
 * object holds before copying.
 */
#include "media_type.h"

#include <cstdlib>
#include <cstring>

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majorType) {
    InitMediaType();
    majortype = *majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type) {
    InitMediaType();
    Set(type);
}

// The base is value-initialised and then set to the empty type, so Set's FreeMediaType finds no
// block to free.
CMediaType::CMediaType(const CMediaType& type) : AM_MEDIA_TYPE() {
    InitMediaType();
    Set(type);
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
    Set(type);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& type) {
    Set(type);
    return *this;
}

// Sample size and temporal compression are not compared, so types that differ only in those are
// equal.
bool CMediaType::operator==(const CMediaType& other) const {
    return majortype == other.majortype && subtype == other.subtype && formattype == other.formattype &&
           cbFormat == other.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
    // Without this check, FreeMediaType would free the very format block that is about to be
    // copied.
    if (&type == this) return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &type);
    if (FAILED(hr)) {
        // After a failed copy the object is left empty and not partly copied, so the destructor
        // frees nothing stale.
        InitMediaType();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void CMediaType::SetSampleSize(ULONG size) {
    if (size == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = size;
    }
}

BOOL CMediaType::SetFormat(const BYTE* data, ULONG length) {
    if (length == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    // The new block is allocated before the old one is released, so a failed allocation returns
    // FALSE with the old format intact.
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!block) return FALSE;
    std::memcpy(block, data, length);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return TRUE;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    // A zero length still allocates one byte, so success returns a non-null pointer while cbFormat
    // stays 0.
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
    if (!block) return nullptr;
    std::memset(block, 0, length ? length : 1);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length ? length : 1));
    if (!block) return nullptr;
    std::memset(block, 0, length ? length : 1);
    // Example: growing from 8 to 16 bytes keeps the first 8 bytes and zero-fills the other 8;
    // shrinking to 4 keeps only the first 4.
    if (pbFormat) std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    ResetFormatBuffer();
    pbFormat = block;
    cbFormat = length;
    return block;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

void CMediaType::InitMediaType() {
    // Only the AM_MEDIA_TYPE part is zeroed, and nothing is freed: a held block or pUnk would be
    // lost, so callers free first.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

BOOL CMediaType::IsPartiallySpecified() const {
    return majortype == GUID_NULL || subtype == GUID_NULL || formattype == GUID_NULL;
}

BOOL CMediaType::MatchesPartial(const CMediaType* partial) const {
    // Example: a partial type with only the major type set matches every subtype and format of
    // that major type.
    if (partial->majortype != GUID_NULL && majortype != partial->majortype) return FALSE;
    if (partial->subtype != GUID_NULL && subtype != partial->subtype) return FALSE;
    // Formats are compared only when the partial type names a format type, and then both the
    // length and the bytes must match.
    if (partial->formattype != GUID_NULL) {
        if (formattype != partial->formattype) return FALSE;
        if (cbFormat != partial->cbFormat) return FALSE;
        if (cbFormat && std::memcmp(pbFormat, partial->pbFormat, cbFormat) != 0) return FALSE;
    }
    return TRUE;
}

void WINAPI FreeMediaType(AM_MEDIA_TYPE& type) {
    if (type.pbFormat) {
        CoTaskMemFree(type.pbFormat);
        type.pbFormat = nullptr;
    }
    type.cbFormat = 0;
    if (type.pUnk) {
        type.pUnk->Release();
        type.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* type) {
    if (!type) return;
    FreeMediaType(*type);
    CoTaskMemFree(type);
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* source) {
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!type) return nullptr;
    // A failed copy has already cleared the target's block and pUnk, so freeing the bare structure
    // is enough.
    if (FAILED(CopyMediaType(type, source))) {
        CoTaskMemFree(type);
        return nullptr;
    }
    return type;
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
    *target = *source;
    if (source->cbFormat && source->pbFormat) {
        target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            target->cbFormat = 0;
            // No reference was taken yet, so pUnk is cleared to keep a later FreeMediaType from
            // releasing one it never added.
            target->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        target->pbFormat = nullptr;
        target->cbFormat = 0;
    }
    if (target->pUnk) target->pUnk->AddRef();
    return S_OK;
}

DWORD GetBitmapSize(const BITMAPINFOHEADER* header) {
    // Example: width 33 at 24 bits gives (792+31)/32 = 25 words, so 100 bytes per row; with height
    // -10 the size is 100 × 10 = 1000.
    unsigned long long rowBytes =
        ((static_cast<unsigned long long>(header->biWidth < 0 ? -header->biWidth : header->biWidth) *
              header->biBitCount +
          31) /
         32) *
        4;
    long long height = header->biHeight < 0 ? -static_cast<long long>(header->biHeight) : header->biHeight;
    return static_cast<DWORD>(rowBytes * static_cast<unsigned long long>(height));
}
