// NxFrame: the component registry by numeric id, the package loader and the
// services the program and its packages share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "component.h"

constexpr int MAX_PACKAGES = 256;
constexpr size_t PROGRAM_DIR_SIZE = 260;
constexpr size_t TRACE_BUFFER_SIZE = 4096;

// The debug viewer that trace output goes to, when one runs at start-up.
#define TRACE_VIEWER_CLASS "TfmTracelookMainWnd"
#define TRACE_VIEWER_TITLE "Tracelook-F748B5F0-15D0-11CE-BF0D-00AA0044BB60"

bool initFramework();
void shutdownFramework();

// The table every package receives; the program calls its services through it too.
const ServiceTable& services();

// Keeps the table, registers the program's own records and strings.
void connectProgram(const ServiceTable* table);

// The services themselves.
void registerComponent(ComponentRecord* record);
Component* createComponent(uint32_t id);
int trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* getProgramDir();
void addStrings(LocalizedString* chain);
LocalizedString** getStrings(LocalizedString** out);

// The record of an id, or null (no index, no such id).
ComponentRecord* findComponent(uint32_t id);

// Appends a record to the static record list; called by the registrars
// before WinMain.
void appendStaticRecord(ComponentRecord* record);

// A registrar of static storage duration fills its class's record and
// appends it to the static list.
struct ComponentRegistrar {
    ComponentRegistrar(ComponentRecord& record, uint32_t id, Component* (*create)());
};

// Views for the tests of registration order and of the index.
const ComponentRecord* priorityListHead();
struct IdIndexView {
    ComponentRecord* const* entries;
    size_t count;
    size_t capacity;
};
IdIndexView idIndexView();
int connectedPackageCount();
