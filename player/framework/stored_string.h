// A string value as the registry hands it back: `size` bytes in a field of
// `capacity` bytes, with or without its terminating zero.
#pragma once

#include <cstddef>

// Terminates the value in place; false (and the field emptied) when the
// size is past the field or the value fills the whole field without a zero.
bool terminateStoredString(char* out, size_t size, size_t capacity);
