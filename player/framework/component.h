// The component framework's shared types: the package interface of the
// player. Package libraries built on their own call component operations by
// virtual slot position, so the order of every virtual below is fixed.
#pragma once

#include <cstdint>

// Window handles and the like are not needed here: this header is shared with
// package libraries and with portable code.

class Component {
public:
    // Slot 0: the deleting destructor. A plain virtual destructor would take
    // two slots with this compiler, so destruction is an explicit operation.
    virtual void destroy() = 0;
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;
    virtual bool init() = 0;

protected:
    ~Component() = default;

public:
    // The second word of every component object; not interlocked.
    int32_t refCount = 0;
};

// One component class. Field order and widths are part of the package interface.
struct ComponentRecord {
    ComponentRecord* next;
    bool (*initHook)();
    void (*exitHook)();
    Component* (*create)();
    uint32_t priority;
    uint32_t id;
    int32_t available;
};

class LocalizedString;

// The six services handed to every package, in this order.
struct ServiceTable {
    void (*registerComponent)(ComponentRecord* record);
    Component* (*createComponent)(uint32_t id);
    int (*trace)(const char* format, ...);
    const char* (*getProgramDir)();
    void (*addStrings)(LocalizedString* chain);
    LocalizedString** (*getStrings)(LocalizedString** out);
};

constexpr uint32_t COMPONENT_ID_MULTI_LANGUAGE_ENGINE = 5739735;
constexpr uint32_t COMPONENT_ID_SETTINGS_STORE = 2197741;
constexpr uint32_t COMPONENT_ID_FILE_PLAYBACK_ENGINE = 6172130;
constexpr uint32_t COMPONENT_ID_SYSTEM_UTILITIES = 23795864;
constexpr uint32_t COMPONENT_ID_DVD_PLAYBACK_ENGINE = 6172136;
constexpr uint32_t COMPONENT_ID_SNAPSHOT_WRITER = 26653318;
constexpr uint32_t COMPONENT_ID_DOWNLOADER = 29982895;
constexpr uint32_t COMPONENT_ID_APP_INSTANCE_ENGINE = 26658590;
constexpr uint32_t COMPONENT_ID_MAIN_UI = 23754277;
constexpr uint32_t COMPONENT_ID_VIDEO_WINDOW_HOST = 6172092;
constexpr uint32_t COMPONENT_ID_DECODER_EXTENSION = 24099718;

// The priority every record of the program itself carries.
constexpr uint32_t PROGRAM_RECORD_PRIORITY = 0x80000000u;

#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(ComponentRecord) == 28, "seven 32-bit fields");
static_assert(sizeof(ServiceTable) == 24, "six function pointers");
#endif
