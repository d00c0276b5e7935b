/*
 * Gathers a disc's status for the trace. The navigator filter of the host's graph gives the domain
 * and button, and the playback engine gives title, chapter, position, streams and captions.
 * describeDvdStatus puts the whole struct into one fixed-form line, which main_window compares
 * with the last one to trace only changes.
 */
#include "dvd_status.h"

#include <dshow.h>

#include <cstdio>

#include "video_window_host.h"

namespace {

// The engine's table has no domain or button query: the navigator of the
// host's graph answers them.
void readNavigator(VideoWindowHostImpl* host, DvdStatus& status) {
    // Without a host or graph, domain and buttons keep their zero defaults. The graph is released
    // at the end along with each interface found through it.
    IFilterGraph* graph = host ? host->graph() : nullptr;
    if (!graph) return;
    IBaseFilter* navigator = nullptr;
    if (SUCCEEDED(graph->FindFilterByName(L"DVD Navigator", &navigator)) && navigator) {
        IDvdInfo2* info = nullptr;
        if (SUCCEEDED(navigator->QueryInterface(IID_IDvdInfo2, reinterpret_cast<void**>(&info))) && info) {
            DVD_DOMAIN domain = DVD_DOMAIN(0);
            if (SUCCEEDED(info->GetCurrentDomain(&domain))) status.domain = int(domain);
            ULONG count = 0, current = 0;
            if (SUCCEEDED(info->GetCurrentButton(&count, &current))) {
                status.buttons = unsigned(count);
                status.button = unsigned(current);
            }
            info->Release();
        }
        navigator->Release();
    }
    graph->Release();
}

}  // namespace

DvdStatus readDvdStatus(DvdPlaybackEngine& engine, VideoWindowHostImpl* host) {
    DvdStatus status;
    readNavigator(host, status);
    status.title = engine.getCurrentTitle();
    status.chapter = engine.getCurrentChapter();
    // The position is read only while a title plays; outside a title the status shows 0.
    status.seconds = status.title ? engine.getPosition() : 0;
    status.audio = engine.getCurrentAudio();
    status.audioCount = engine.getAudioCount();
    status.subtitle = engine.getCurrentSubpicture();
    status.subtitleCount = engine.getSubpictureCount();
    status.subtitleShown = engine.isSubpictureShown();
    status.captions = engine.hasLine21Decoder() && engine.areCaptionsOn();
    return status;
}

std::string describeDvdStatus(const DvdStatus& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "domain %d, title %u, chapter %u, at %d s, button %u of %u, audio %u of %u, subtitle %u of %u %s, "
                  "captions %s",
                  s.domain, s.title, s.chapter, s.seconds, s.button, s.buttons, s.audio, s.audioCount, s.subtitle,
                  s.subtitleCount, s.subtitleShown ? "on" : "off", s.captions ? "on" : "off");
    return text;
}
