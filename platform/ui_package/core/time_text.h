// Times as the position bar shows them. Portable.
#pragma once

#include <string>

// "M:SS" below an hour, "H:MM:SS" from an hour on; negative times read 0:00.
std::string formatPlayTime(int seconds);

// "position / duration", both in the form of the longer one.
std::string formatPositionText(int position, int duration);
