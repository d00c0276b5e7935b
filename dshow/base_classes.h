// The whole DirectShow class layer, for filter libraries.
//
// A filter library links quintaro_dshow, adds ${QUINTARO_DSHOW_EXPORTS_DEF}
// to its sources, and defines:
//   CFactoryTemplate g_Templates[] = {{name, &clsid, CreateInstance, nullptr, &setupFilter}};
//   int g_cTemplates = 1;
//   STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
//   STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
// DllGetClassObject and DllCanUnloadNow come from here.
//
// A transform with more than two pins overrides GetPinCount and GetPin and
// sets m_pInput and m_pOutput itself; the extra pins take part in the
// filter's state changes like the two main ones.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include "base_filter.h"
#include "base_input_pin.h"
#include "base_output_pin.h"
#include "base_pin.h"
#include "class_factory.h"
#include "critical_section.h"
#include "enumerators.h"
#include "media_type.h"
#include "missing_declarations.h"
#include "registration.h"
#include "seeking_pass_through.h"
#include "transform_filter.h"
#include "transform_pins.h"
#include "unknown.h"
