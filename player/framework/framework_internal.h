// The framework's pieces that only initFramework and shutdownFramework call.
#pragma once

#include "component.h"

// Looks once for the debug viewer window and keeps its handle.
void findTraceViewer();

// Loads every library in the program directory and connects those that are packages.
void connectPackages(const ServiceTable& table);

// Unloads the connected packages in the order they were connected.
void unloadPackages();
