// Registration of a filter library: each template's CLSID as an in-process
// server under HKEY_CLASSES_ROOT, and its filter, pins and media types with
// the filter mapper.
#pragma once

#include <windows.h>

#include "missing_declarations.h"

// Registers (TRUE) or unregisters (FALSE) every entry of g_Templates. Takes
// care of COM initialisation itself.
STDAPI AMovieDllRegisterServer2(BOOL doRegister);

// The filter-mapper half for one filter; COM must be initialised.
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& filter, BOOL doRegister);
