// The whole DirectShow class layer, for filter libraries.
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
