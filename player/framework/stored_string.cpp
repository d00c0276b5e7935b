/*
 * Makes a registry string value zero-terminated inside its field, or empties the field and returns
 * false.
 */
#include "stored_string.h"

bool terminateStoredString(char* out, size_t size, size_t capacity) {
    if (capacity == 0) return false;
    if (size > capacity) {
        out[0] = '\0';
        return false;
    }
    if (size == 0) {
        out[0] = '\0';
        return true;
    }
    if (out[size - 1] == '\0') return true;
    // Appending the zero needs one byte past the value.
    if (size == capacity) {
        out[0] = '\0';
        return false;
    }
    out[size] = '\0';
    return true;
}
