// The program's own user-visible texts, in the order of their chain.
#pragma once

#include "../framework/localized_string.h"

// These are declared in the same order as their definitions in program_records.cpp; reordering
// only one side breaks that match.
extern LocalizedString strError;
extern LocalizedString strWarning;
extern LocalizedString strDvdErrorUnexpected;
extern LocalizedString strDvdErrorInvalidDvd10Disc;
extern LocalizedString strDvdErrorInvalidDiscRegion;
extern LocalizedString strDvdErrorLowParentalLevel;
extern LocalizedString strDvdErrorSystemDecoderRegions;
extern LocalizedString strDvdErrorDiscDecoderRegions;
extern LocalizedString strDvdWarningOpen;
extern LocalizedString strDvdWarningSeek;
extern LocalizedString strDvdWarningRead;
extern LocalizedString strDvdErrorCopyProtection;
extern LocalizedString strDvdErrorAnalogProtection;

// Equals the thirteen declarations above, so adding or removing a string means changing this count
// too.
constexpr int PROGRAM_STRING_COUNT = 13;
