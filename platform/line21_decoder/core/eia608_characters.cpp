#include "platform/line21_decoder/core/eia608_decoder.h"

namespace line21 {

char16_t standardCharacter(uint8_t code) {
    switch (code) {
        case 0x2A: return u'\u00E1';  // á
        case 0x5C: return u'\u00E9';  // é
        case 0x5E: return u'\u00ED';  // í
        case 0x5F: return u'\u00F3';  // ó
        case 0x60: return u'\u00FA';  // ú
        case 0x7B: return u'\u00E7';  // ç
        case 0x7C: return u'\u00F7';  // ÷
        case 0x7D: return u'\u00D1';  // Ñ
        case 0x7E: return u'\u00F1';  // ñ
        case 0x7F: return u'\u2588';  // solid block
        // Codes not listed map to themselves, and anything below 0x20 gives 0. Example: 0x41
        // returns u'A' and 0x1F returns 0.
        default: return code >= 0x20 && code < 0x80 ? char16_t(code) : 0;
    }
}

char16_t specialCharacter(uint8_t code) {
    static const char16_t table[16] = {u'\u00AE', u'\u00B0', u'\u00BD', u'\u00BF', u'\u2122', u'\u00A2',
                                       u'\u00A3', u'\u266A', u'\u00E0', u' ',      u'\u00E8', u'\u00E2',
                                       u'\u00EA', u'\u00EE', u'\u00F4', u'\u00FB'};
    // Only 0x30-0x3F are special codes, indexed from 0x30. Example: 0x37 reads table[7], and 0x2F
    // returns 0.
    return code >= 0x30 && code < 0x40 ? table[code - 0x30] : 0;
}

char16_t extendedCharacter(uint8_t set, uint8_t code) {
    // Spanish, miscellaneous and French after 0x12; Portuguese, German and
    // Danish after 0x13.
    static const char16_t first[32] = {u'\u00C1', u'\u00C9', u'\u00D3', u'\u00DA', u'\u00DC', u'\u00FC', u'\u2018',
                                       u'\u00A1', u'*',      u'\u2019', u'\u2014', u'\u00A9', u'\u2120', u'\u2022',
                                       u'\u201C', u'\u201D', u'\u00C0', u'\u00C2', u'\u00C7', u'\u00C8', u'\u00CA',
                                       u'\u00CB', u'\u00EB', u'\u00CE', u'\u00CF', u'\u00EF', u'\u00D4', u'\u00D9',
                                       u'\u00F9', u'\u00DB', u'\u00AB', u'\u00BB'};
    static const char16_t second[32] = {u'\u00C3', u'\u00E3', u'\u00CD', u'\u00CC', u'\u00EC', u'\u00D2', u'\u00F2',
                                        u'\u00D5', u'\u00F5', u'{',      u'}',      u'\\',     u'^',      u'_',
                                        u'|',      u'~',      u'\u00C4', u'\u00E4', u'\u00D6', u'\u00F6', u'\u00DF',
                                        u'\u00A5', u'\u00A4', u'\u00A6', u'\u00C5', u'\u00E5', u'\u00D8', u'\u00F8',
                                        u'\u250C', u'\u2510', u'\u2514', u'\u2518'};
    // Each table has 32 entries covering 0x20-0x3F, so code - 0x20 runs from 0 to 31. A set other
    // than 0x12 or 0x13 yields 0. Example: set 0x12 with code 0x21 reads first[1].
    if (code < 0x20 || code >= 0x40) return 0;
    if (set == 0x12) return first[code - 0x20];
    if (set == 0x13) return second[code - 0x20];
    return 0;
}

}  // namespace line21
