/*
 * Formats seconds as "M:SS" or "H:MM:SS" through one snprintf helper, with negative times clamped
 * to 0. A position pair takes the hour form for both sides when either side reaches an hour: 65 of
 * 3700 gives "0:01:05 / 1:01:40".
 */
#include "time_text.h"

#include <cstdio>

namespace {
std::string format(int seconds, bool withHours) {
    if (seconds < 0) seconds = 0;
    char text[32];
    if (withHours)
        std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
    return text;
}
}  // namespace

std::string formatPlayTime(int seconds) { return format(seconds, seconds >= 3600); }

std::string formatPositionText(int position, int duration) {
    bool withHours = position >= 3600 || duration >= 3600;
    return format(position, withHours) + " / " + format(duration, withHours);
}
