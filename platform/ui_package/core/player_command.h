// What a start or a hand-over asks of the player: the path to open and the
// switches of scripted runs. Portable: no Windows here.
#pragma once

#include <cstdint>
#include <string>

struct DvdStartPosition {
    bool given = false;
    unsigned title = 0;
    unsigned hours = 0, minutes = 0, seconds = 0;
};

struct PlayerCommand {
    std::string path;
    bool play = false;
    // Milliseconds from the start; -1 when not given.
    int64_t startMilliseconds = -1;
    bool closeAtEnd = false;
    DvdStartPosition dvdPosition;
    // /dvdpos was given without a place it understood (the disc then plays
    // from its start, and the window says so).
    bool dvdPositionRejected = false;
    // Switches that were not understood or whose value was malformed, as written.
    std::string rejected;
};

// Splits a command line (without the program name) into switches and a
// path. Switches start with '/' and may stand before or after the path;
// the path may be quoted or, when it holds spaces, left unquoted.
PlayerCommand parsePlayerCommand(const std::string& line);

// "TITLE#HH:MM:SS": title 1..99, minutes and seconds below 60.
bool parseDvdPosition(const std::string& text, DvdStartPosition& out);

// Whether the place's time lies inside its title, whose length is given in
// whole seconds as the DVD engine reports it: a time at or past the end has
// no picture to start at.
bool startTimeWithinTitle(const DvdStartPosition& at, int titleSeconds);
