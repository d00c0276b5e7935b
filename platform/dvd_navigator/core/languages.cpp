/*
 * Maps the disc's two-letter language codes to Windows locale ids and back through one table of
 * primary language ids. Both directions scan the table in order and return 0 when no entry
 * matches.
 */
#include "platform/dvd_navigator/core/languages.h"

namespace dvdnav {
namespace {

struct Entry {
    char code[3];
    uint16_t language;  // primary language id; the default sublanguage is added
};

// Primary language ids as Windows numbers them.
constexpr Entry kTable[] = {
    {"en", 0x09}, {"de", 0x07}, {"fr", 0x0C}, {"es", 0x0A}, {"it", 0x10}, {"ja", 0x11}, {"nl", 0x13},
    {"pt", 0x16}, {"sv", 0x1D}, {"ru", 0x19}, {"zh", 0x04}, {"ko", 0x12}, {"pl", 0x15}, {"da", 0x06},
    {"fi", 0x0B}, {"no", 0x14}, {"cs", 0x05}, {"hu", 0x0E}, {"el", 0x08}, {"tr", 0x1F}, {"he", 0x0D},
    {"ar", 0x01}, {"th", 0x1E}, {"hi", 0x39}, {"is", 0x0F}, {"ro", 0x18}, {"hr", 0x1A}, {"sk", 0x1B},
};

}  // namespace

uint32_t lcidFromLanguage(uint16_t code) {
    // Setting 0x20 on each byte lowers ASCII capitals, so a disc code "EN" matches the table's
    // "en"; the high byte holds the first letter.
    char a = char(code >> 8 | 0x20), b = char((code & 0xFF) | 0x20);
    // A match returns the id with the default sublanguage bits set; for example "en" gives 0x0409.
    for (const Entry& e : kTable)
        if (e.code[0] == a && e.code[1] == b) return uint32_t(0x0400 | e.language);  // SUBLANG_DEFAULT
    return 0;
}

uint16_t languageFromLcid(uint32_t lcid) {
    // Only the low ten bits (the primary language) are compared, so every sublanguage maps to the
    // same code; for example 0x0809 gives 0x09, which is "en".
    uint16_t primary = uint16_t(lcid & 0x3FF);
    for (const Entry& e : kTable)
        if (e.language == primary) return uint16_t(uint8_t(e.code[0]) << 8 | uint8_t(e.code[1]));
    return 0;
}

}  // namespace dvdnav
