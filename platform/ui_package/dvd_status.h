// What a disc is doing, as the player's trace reports it: the navigator's
// domain and button, the engine's place, streams and captions.
#pragma once

#include <string>

#include "../../player/framework/dvd_playback_engine.h"

class VideoWindowHostImpl;

struct DvdStatus {
    int domain = 0;  // the navigator's DVD_DOMAIN, 0 when unknown
    unsigned title = 0, chapter = 0;
    int seconds = 0;
    unsigned buttons = 0, button = 0;
    unsigned audio = 0, audioCount = 0;
    unsigned subtitle = 0, subtitleCount = 0;
    bool subtitleShown = false;
    bool captions = false;
};

DvdStatus readDvdStatus(DvdPlaybackEngine& engine, VideoWindowHostImpl* host);

// "domain D, title T, chapter C, at S s, button B of N, audio A of N,
// subtitle S of N on|off, captions on|off"
std::string describeDvdStatus(const DvdStatus& status);
