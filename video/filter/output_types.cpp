/*
 * Builds the ten output media types offered downstream, checks a proposed type against the five
 * supported subtypes and the input picture size, and reduces a type to the numbers the output side
 * uses. kRows is shared by all of these and indexed by format. When building, a position modulo 5
 * picks a row, and outputFormatOfSubtype maps a subtype back to the same index. Every reader goes
 * through bitmapHeader, which accepts only a format block large enough for its header type.
 */
#include "video/filter/output_types.h"

#include <cstdlib>

#include "video/filter/filter_records.h"

namespace {

struct SubtypeRow {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
};

// Row order fixes the format index: 0 YUY2, 1 RGB32, 2 RGB24, 3 RGB565, 4 RGB555. Only RGB565 uses
// bitfields.
const SubtypeRow kRows[5] = {
    {&MEDIASUBTYPE_YUY2, 16, MAKEFOURCC('Y', 'U', 'Y', '2')},
    {&MEDIASUBTYPE_RGB32, 32, BI_RGB},
    {&MEDIASUBTYPE_RGB24, 24, BI_RGB},
    {&MEDIASUBTYPE_RGB565, 16, BI_BITFIELDS},
    {&MEDIASUBTYPE_RGB555, 16, BI_RGB},
};

// Red, green and blue masks written after the header of an RGB565 type.
constexpr DWORD kRgb565Masks[3] = {0xF800, 0x07E0, 0x001F};

// Null when there is no format block, when the block is smaller than its declared header, or when
// the format type is neither kind.
const BITMAPINFOHEADER* bitmapHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat) return nullptr;
    if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    return nullptr;
}

// The size comes from the input picture, and GetBitmapSize computes biSizeImage from the filled
// fields. For example, 720x480 RGB24 gives 2160-byte rows and 1036800 bytes.
void fillBitmapHeader(BITMAPINFOHEADER& h, const SubtypeRow& row, bool masks) {
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = inputPictureFormat.width;
    h.biHeight = inputPictureFormat.height;
    h.biPlanes = 1;
    h.biBitCount = row.bitCount;
    h.biCompression = row.compression;
    h.biSizeImage = GetBitmapSize(&h);
    if (masks) {
        // The masks sit right after the header, inside the extra bytes buildOutputType allocated.
        DWORD* after = reinterpret_cast<DWORD*>(reinterpret_cast<BYTE*>(&h) + sizeof(BITMAPINFOHEADER));
        for (int i = 0; i < 3; ++i) after[i] = kRgb565Masks[i];
    }
}

}  // namespace

HRESULT buildOutputType(int position, CMediaType* type) {
    if (position < 0) return E_INVALIDARG;
    if (position >= kOutputTypeCount) return VFW_S_NO_MORE_ITEMS;
    // Positions 0 to 4 get VIDEOINFOHEADER2 and 5 to 9 get VIDEOINFOHEADER. For example, position
    // 8 is RGB565 with VIDEOINFOHEADER.
    const bool info2 = position < 5;
    const SubtypeRow& row = kRows[position % 5];
    const bool masks = position % 5 == 3;
    const ULONG extra = masks ? sizeof(kRgb565Masks) : 0;
    type->InitMediaType();
    BITMAPINFOHEADER* header = nullptr;
    if (info2) {
        BYTE* block = type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER2) + extra);
        if (!block) return E_OUTOFMEMORY;
        auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(block);
        vih->rcSource = presentationSettings.sourceRect;
        vih->rcTarget = presentationSettings.targetRect;
        // The picture aspect is expressed against the width: 720 wide at 4:3 gives 720:540.
        if (inputPictureFormat.aspectX != 0 && inputPictureFormat.aspectY != 0) {
            const uint32_t width = static_cast<uint32_t>(inputPictureFormat.width);
            vih->dwPictAspectRatioX = width;
            vih->dwPictAspectRatioY = width * static_cast<uint32_t>(inputPictureFormat.aspectY) /
                                      static_cast<uint32_t>(inputPictureFormat.aspectX);
        }
        header = &vih->bmiHeader;
        type->SetFormatType(&FORMAT_VideoInfo2);
    } else {
        BYTE* block = type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER) + extra);
        if (!block) return E_OUTOFMEMORY;
        auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(block);
        vih->rcSource = presentationSettings.sourceRect;
        vih->rcTarget = presentationSettings.targetRect;
        header = &vih->bmiHeader;
        type->SetFormatType(&FORMAT_VideoInfo);
    }
    fillBitmapHeader(*header, row, masks);
    type->SetType(&MEDIATYPE_Video);
    type->SetSubtype(row.subtype);
    type->SetTemporalCompression(FALSE);
    type->SetSampleSize(header->biSizeImage);
    return S_OK;
}

int outputFormatOfSubtype(const GUID& subtype) {
    for (int i = 0; i < 5; ++i)
        if (subtype == *kRows[i].subtype) return i;
    return -1;
}

// Besides subtype and bit count, the header must hold the whole picture. A negative (top-down)
// height is checked by magnitude, so -480 passes for a 480-line input.
bool isAcceptableOutputType(const AM_MEDIA_TYPE& type) {
    if (type.majortype != MEDIATYPE_Video) return false;
    const int format = outputFormatOfSubtype(type.subtype);
    if (format < 0) return false;
    const BITMAPINFOHEADER* h = bitmapHeader(type);
    if (!h || h->biBitCount != kRows[format].bitCount) return false;
    if (h->biWidth <= 0 || h->biHeight == 0) return false;
    return h->biWidth >= inputPictureFormat.width && std::abs(h->biHeight) >= inputPictureFormat.height;
}

// With no usable header, the index stays -1 and every number stays 0.
vfilter::OutputTypeInfo outputTypeInfo(const AM_MEDIA_TYPE& type) {
    vfilter::OutputTypeInfo info{-1, false, 0, 0, 0};
    const BITMAPINFOHEADER* h = bitmapHeader(type);
    if (!h) return info;
    info.formatIndex = outputFormatOfSubtype(type.subtype);
    info.isVideoInfo2 = type.formattype == FORMAT_VideoInfo2;
    info.bitCount = h->biBitCount;
    info.width = h->biWidth;
    info.height = h->biHeight;
    return info;
}

// Returns 0 when the type has no usable header.
DWORD outputFrameBytes(const AM_MEDIA_TYPE& type) {
    const BITMAPINFOHEADER* h = bitmapHeader(type);
    return h ? GetBitmapSize(h) : 0;
}
