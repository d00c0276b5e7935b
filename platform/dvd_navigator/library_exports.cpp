// The navigator stand-in's library: the filter and its saved-state class,
// and the registration exports.
#include "dshow/class_factory.h"
#include "dshow/registration.h"
#include "platform/dvd_navigator/dvd_state_object.h"
#include "platform/dvd_navigator/navigator_filter.h"
#include "platform/dvd_navigator/navigator_identity.h"

CFactoryTemplate g_Templates[] = {
    {kDvdNavigatorName, &CLSID_DvdNavigatorStandIn, DvdNavigator::CreateInstance, nullptr, &kDvdNavigatorSetup},
    {kDvdStateName, &CLSID_DvdNavigatorState, DvdStateObject::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
