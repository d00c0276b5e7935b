#pragma once

#include "../../player/framework/localized_string.h"

StringChain& uiStringChain();

extern LocalizedString uiStrStartedWith;
extern LocalizedString uiStrHandedOver;
extern LocalizedString uiStrNoCommandLine;
extern LocalizedString uiStrNothingPlayed;
