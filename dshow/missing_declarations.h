// DirectShow declarations that the mingw-w64 headers do not carry: the filter
// setup records used for registration and the DVD subpicture property set.
#pragma once

#include <windows.h>
#include <dshow.h>

// Filter setup records, as a filter library describes itself for registration.
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef AMOVIESETUP_MEDIATYPE* PAMOVIESETUP_MEDIATYPE;
typedef AMOVIESETUP_MEDIATYPE* LPAMOVIESETUP_MEDIATYPE;

// Same layout as REGFILTERPINS; the pin name is const here so that setup
// tables can be written with string literals.
struct AMOVIESETUP_PIN {
    const WCHAR* strName;
    BOOL bRendered;
    BOOL bOutput;
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    UINT nMediaTypes;
    const AMOVIESETUP_MEDIATYPE* lpMediaType;
};
typedef AMOVIESETUP_PIN* PAMOVIESETUP_PIN;
typedef AMOVIESETUP_PIN* LPAMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
typedef AMOVIESETUP_FILTER* PAMOVIESETUP_FILTER;
typedef AMOVIESETUP_FILTER* LPAMOVIESETUP_FILTER;

// DVD subpicture property set {AC390460-43AF-11D0-BD6A-003505C103A9} (the
// class id itself comes with the platform's GUID library).
extern "C" const GUID AM_KSPROPSETID_DvdSubPic;

enum AM_PROPERTY_DVDSUBPIC {
    AM_PROPERTY_DVDSUBPIC_PALETTE = 0,
    AM_PROPERTY_DVDSUBPIC_HLI = 1,
    AM_PROPERTY_DVDSUBPIC_COMPOSIT_ON = 2,
};

struct AM_DVD_YUV {
    UCHAR Reserved;
    UCHAR Y;
    UCHAR U;
    UCHAR V;
};

struct AM_PROPERTY_SPPAL {
    AM_DVD_YUV sppal[16];
};

struct AM_COLCON {
    UCHAR emph1col : 4;
    UCHAR emph2col : 4;
    UCHAR backcol : 4;
    UCHAR patcol : 4;
    UCHAR emph1con : 4;
    UCHAR emph2con : 4;
    UCHAR backcon : 4;
    UCHAR patcon : 4;
};

struct AM_PROPERTY_SPHLI {
    USHORT HLISS;
    USHORT Reserved;
    ULONG StartPTM;
    ULONG EndPTM;
    USHORT StartX;
    USHORT StartY;
    USHORT StopX;
    USHORT StopY;
    AM_COLCON ColCon;
};

typedef BOOL AM_PROPERTY_COMPOSIT_ON;

static_assert(sizeof(AM_DVD_YUV) == 4);
static_assert(sizeof(AM_PROPERTY_SPPAL) == 64);
static_assert(sizeof(AM_COLCON) == 4);
static_assert(sizeof(AM_PROPERTY_SPHLI) == 24);
static_assert(sizeof(AMOVIESETUP_PIN) == sizeof(REGFILTERPINS));
