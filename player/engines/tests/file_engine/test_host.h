// Package-side components for the file engine tests: a video window host
// with a message-only notification window that relays every message to the
// engine's callback and records the commands posted to it, and a decoder
// extension that records what it is handed.
#pragma once

#include <windows.h>
#include <dshow.h>

#include <string>
#include <vector>

#include "player/framework/playback_components.h"

struct PostedCommand {
    int command, param1, param2;
};

// What the hosts and the extension saw, kept across their lifetimes.
struct HostRecord {
    std::vector<PostedCommand> commands;
    // The engine's calls to its hosts in order; a host's release reads
    // "release" when its graph no longer posts to its notification window,
    // "release while notified" when it still does.
    std::vector<std::string> calls;
    HostMessageCallback callback = nullptr;
    void* callbackContext = nullptr;
    bool refuseVideoWindow = false;  // attachVideoWindow answers false
    int hostsAlive = 0;
    struct Applied {
        int value;
        bool withDecoder;
    };
    std::vector<Applied> applied;
    void clear() { *this = HostRecord(); }
};
HostRecord& hostRecord();

// Registers both test components with the started framework (once).
void registerTestComponents();

// The file engine, created once the test components are registered and
// their record cleared.
FilePlaybackEngine* createEngineWithTestHosts();

// How many HOST_CMD_PLAYBACK_COMPLETE the hosts were given.
size_t completionsPosted();

// The graph behind the live host's video window, with a reference; null
// without a live host.
IGraphBuilder* liveGraph();

// The live host's notification window, or null.
HWND liveNotifyWindow();

// Raises a user event in the live host's graph and reports the message that
// the graph posted to the host's notification window for it; false when it
// posted none (or no host lives).
bool liveGraphNotifies(MSG* posted);
