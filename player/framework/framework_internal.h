// The framework's pieces that only its own files call.
#pragma once

#include "component.h"

// The registrars' list, and the priority list with its records writable.
ComponentRecord* staticRecordListHead();
ComponentRecord* priorityListFirst();
// Drops the id index: from then on no id is found.
void freeIdIndex();

// Looks once for the debug viewer window and keeps its handle.
void findTraceViewer();

// Loads every library in the program directory and connects those that are packages.
void connectPackages(const ServiceTable& table);

// Unloads the connected packages in the order they were connected.
void unloadPackages();
