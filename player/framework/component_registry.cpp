// The component records: the static list the registrars fill, the priority
// list and the id index. Portable: no Windows here.
#include <cstdlib>
#include <cstring>

#include "framework_internal.h"
#include "nx_frame.h"

namespace {

constexpr size_t INDEX_STEP = 64;

// All zero before any constructor runs, so registrars in any translation
// unit may append in any order of static initialisation.
constinit ComponentRecord* staticRecords = nullptr;
constinit ComponentRecord* priorityList = nullptr;
constinit ComponentRecord** idIndex = nullptr;
constinit size_t idCount = 0;
constinit size_t idCapacity = 0;

bool insertIntoIndex(ComponentRecord* record) {
    if (idCount % INDEX_STEP == 0) {
        auto grown = static_cast<ComponentRecord**>(std::calloc(idCount + INDEX_STEP, sizeof(ComponentRecord*)));
        if (!grown) return false;
        if (idIndex) {
            std::memcpy(grown, idIndex, idCount * sizeof(ComponentRecord*));
            std::free(idIndex);
        }
        idIndex = grown;
        idCapacity = idCount + INDEX_STEP;
    }
    size_t at = idCount;
    while (at > 0 && idIndex[at - 1]->id >= record->id) {
        idIndex[at] = idIndex[at - 1];
        --at;
    }
    idIndex[at] = record;
    ++idCount;
    return true;
}

}  // namespace

void appendStaticRecord(ComponentRecord* record) {
    ComponentRecord** link = &staticRecords;
    while (*link) link = &(*link)->next;
    *link = record;
}

ComponentRegistrar::ComponentRegistrar(ComponentRecord& record, uint32_t id, Component* (*create)()) {
    record.next = nullptr;
    record.initHook = [] { return true; };
    record.exitHook = [] {};
    record.create = create;
    record.priority = PROGRAM_RECORD_PRIORITY;
    record.id = id;
    record.available = 0;
    appendStaticRecord(&record);
}

void registerComponent(ComponentRecord* record) {
    if (!record) return;
    ComponentRecord** link = &priorityList;
    while (*link && (*link)->priority > record->priority) link = &(*link)->next;
    record->next = *link;
    *link = record;
    // Without memory for the index the class stays unreachable by id, as an
    // unknown one would be.
    insertIntoIndex(record);
}

ComponentRecord* findComponent(uint32_t id) {
    if (!idIndex) return nullptr;
    size_t low = 0, high = idCount;
    while (low != high) {
        size_t middle = (low + high) / 2;
        if (idIndex[middle]->id == id) return idIndex[middle];
        if (idIndex[middle]->id > id)
            high = middle;
        else
            low = middle + 1;
    }
    return nullptr;
}

Component* createComponent(uint32_t id) {
    ComponentRecord* record = findComponent(id);
    if (!record || !record->available || !record->create) return nullptr;
    return record->create();
}

ComponentRecord* staticRecordListHead() { return staticRecords; }

ComponentRecord* priorityListFirst() { return priorityList; }

void freeIdIndex() {
    std::free(idIndex);
    idIndex = nullptr;
    idCount = 0;
    idCapacity = 0;
}

const ComponentRecord* priorityListHead() { return priorityList; }

IdIndexView idIndexView() { return {idIndex, idCount, idCapacity}; }
