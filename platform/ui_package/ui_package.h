// The stand-in user-interface package QuintaroUi.dll: the main window and
// its message loop, reached by the player through its MainUi component.
#pragma once

#include "../../player/framework/component.h"

// The table the player handed over when it connected the package.
const ServiceTable& playerServices();
