// Every routine of the portable cores that runs packed (MMX) code, as a table
// of named entries: the packed-state test runs each one and reads the x87 tag
// word afterwards. A new kernel or a new core entry that runs kernels (the
// subpicture blenders, the snapshot converter) adds a row to its module's
// table, or a new table to allEntries().
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace packed_state {

struct Entry {
    // Unique, letters, digits and underscores (it becomes the test's name).
    std::string name;
    // Calls the routine once or several times. An entry that makes several
    // calls checks after each one with expectPackedStateClear.
    std::function<void()> run;
    // For kernels that leave the packed state in use by contract: the step
    // of their owner that clears it (called after run). Null when the entry
    // itself must return with the state clear.
    void (*clearedByOwner)() = nullptr;
};

// Fails the current test when the tag word is not all-empty; `after` names
// the call just made.
void expectPackedStateClear(const std::string& after);

std::vector<Entry> videoEngineEntries();
std::vector<Entry> converterEntries();
std::vector<Entry> ac3Entries();
std::vector<Entry> snapshotEntries();

// Path of a corpus file; empty (with a test failure) when the corpus lacks it.
std::string mediaFile(const std::string& name);
// The whole file.
std::vector<unsigned char> readMediaFile(const std::string& name);

}  // namespace packed_state
