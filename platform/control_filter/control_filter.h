// The class entry the control filter stand-in registers.
#pragma once

#define CONTROL_FILTER_CLSID_TEXT "{5E0B4C2A-7D31-4F7B-9C0E-2A6F1B3D8E41}"
#define CONTROL_FILTER_NAME "Quintaro Control (stand-in)"
