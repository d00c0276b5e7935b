// The program's strings as the language files know them: default
// text exactly as stored (each \n the two characters backslash and n) and
// the id that translations are keyed by. Written out here, not taken from
// the objects, so that a changed text or id shows.
#pragma once

#include <cstdio>
#include <string>

#include "../../app/program_strings.h"

struct ProgramStringRow {
    const char* name;
    LocalizedString* string;
    const char* text;
    const char* id;
};

inline const ProgramStringRow programStringTable[PROGRAM_STRING_COUNT] = {
    {"strError", &strError, "Error", "STR_050675"},
    {"strWarning", &strWarning, "Warning", "STR_070B99"},
    {"strDvdErrorUnexpected", &strDvdErrorUnexpected,
     "An unexpected error (possibly incorrectly authored content) \\nwas encountered. \\nCan't playback this "
     "DVD-Video disc. ",
     "STR_759227"},
    {"strDvdErrorInvalidDvd10Disc", &strDvdErrorInvalidDvd10Disc,
     "This DVD-Video disc is incorrectly authored for v1.0 of the spec. \\nCan't playback this disc. ", "STR_5EFBD8"},
    {"strDvdErrorInvalidDiscRegion", &strDvdErrorInvalidDiscRegion,
     "This DVD-Video disc cannot be played, because it is not \\nauthored to play in the current system region. "
     "\\nThe region mismatch may be fixed by changing the \\nsystem region (with Zonetool.exe). ",
     "STR_C16854"},
    {"strDvdErrorLowParentalLevel", &strDvdErrorLowParentalLevel,
     "Player parental level is set lower than the lowest parental \\nlevel available in this DVD-Video content. "
     "\\nCannot playback this DVD-Video disc.",
     "STR_8F5169"},
    {"strDvdErrorSystemDecoderRegions", &strDvdErrorSystemDecoderRegions,
     "No DVD-Video disc can be played on this system, because the system region does not match the decoder "
     "region. Please contact the manufacturer of this system.",
     "STR_9CA354"},
    {"strDvdErrorDiscDecoderRegions", &strDvdErrorDiscDecoderRegions,
     "This DVD-Video disc cannot be played on this system, because it is \\nnot authored to be played in the "
     "installed decoder's region.",
     "STR_81DB9F"},
    {"strDvdWarningOpen", &strDvdWarningOpen, "A file on the DVD disc could not be opened. Playback may not continue.",
     "STR_467959"},
    {"strDvdWarningSeek", &strDvdWarningSeek,
     "Could not move to a different part of a file on the DVD disc. Playback may not continue.", "STR_585AD0"},
    {"strDvdWarningRead", &strDvdWarningRead,
     "Could not read part of a file on the DVD disc. Playback may not continue.", "STR_49B132"},
    {"strDvdErrorCopyProtection", &strDvdErrorCopyProtection,
     "This DVD-Video disc failed its copy protection check. \\nCan't playback this disc. ", "STR_52AEFD"},
    {"strDvdErrorAnalogProtection", &strDvdErrorAnalogProtection,
     "The analog copy protection this DVD-Video disc asks for could not be set up \\non the video output. "
     "\\nCan't playback this disc. ",
     "STR_7F2FA3"},
};

// The id rule on its own: length modulo 256, then the sum of each byte
// (unsigned) times its position from 1, modulo 65536, in upper-case hex.
inline std::string independentStringId(const std::string& text) {
    unsigned long sum = 0;
    for (size_t i = 0; i < text.size(); ++i) sum += (i + 1) * static_cast<unsigned char>(text[i]);
    char id[16];
    std::snprintf(id, sizeof id, "STR_%02X%04X", static_cast<unsigned>(text.size() % 256),
                  static_cast<unsigned>(sum % 65536));
    return id;
}
