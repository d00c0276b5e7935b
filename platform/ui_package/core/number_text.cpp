/*
 * Builds a text with one number by walking it once and copying each character, turning "%%" into
 * "%" and only the first "%d" into the number.
 */
#include "number_text.h"

std::string withNumber(const char* text, int number) {
    std::string out;
    bool placed = false;
    for (const char* c = text; *c; ++c) {
        if (c[0] == '%' && c[1] == '%') {
            out += '%';
            // Skips the second character of the pair just handled. A '%' as the last character
            // sees the NUL next and is copied unchanged.
            ++c;
        } else if (c[0] == '%' && c[1] == 'd' && !placed) {
            out += std::to_string(number);
            // Later "%d" runs are copied as text: "%d of %d" with 3 gives "3 of %d".
            placed = true;
            ++c;
        } else {
            out += *c;
        }
    }
    return out;
}
