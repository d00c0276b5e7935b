// The framework's lifecycle and the service table it hands out.
#include "nx_frame.h"

#include "framework_internal.h"
#include "localized_string.h"

namespace {

// The table handed to connectProgram; its services are called through this pointer.
constinit const ServiceTable* table = nullptr;
// Makes a second initFramework, or a shutdown without init, do nothing.
constinit bool started = false;

constexpr ServiceTable serviceTable = {registerComponent, createComponent, trace,
                                       getProgramDir,     addStrings,      getStrings};

}  // namespace

const ServiceTable& services() { return serviceTable; }

void connectProgram(const ServiceTable* serviceTableInUse) {
    table = serviceTableInUse;
    ComponentRecord* record = staticRecordListHead();
    while (record) {
        // Read first, because registerComponent rewrites next to link the record into the priority
        // list.
        ComponentRecord* following = record->next;
        table->registerComponent(record);
        record = following;
    }
    table->addStrings(programStringChain().head);
}

bool initFramework() {
    if (started) return true;
    started = true;
    findTraceViewer();
    connectProgram(&serviceTable);
    // Package records are added after the program's, ordered by priority against them.
    connectPackages(serviceTable);
    for (ComponentRecord* record = priorityListFirst(); record; record = record->next)
        record->available = !record->initHook || record->initHook() ? 1 : 0;
    return true;
}

void shutdownFramework() {
    if (!started) return;
    started = false;
    // Exit hooks in the reverse of the init order: from the list's tail back to its head.
    size_t count = 0;
    for (ComponentRecord* record = priorityListFirst(); record; record = record->next) ++count;
    // The list is singly linked, so each earlier record is reached by walking again from the head.
    for (size_t back = count; back > 0; --back) {
        ComponentRecord* record = priorityListFirst();
        for (size_t i = 1; i < back; ++i) record = record->next;
        if (record->exitHook) record->exitHook();
    }
    // Once the index is gone, createComponent finds no id, even before the packages are unloaded.
    freeIdIndex();
    unloadPackages();
}
