// The disc's two-letter language codes (ISO 639) and the Windows locale ids
// the DVD interfaces report them as.
#pragma once

#include <cstdint>

namespace dvdnav {

// 0 for a code the table does not know.
uint32_t lcidFromLanguage(uint16_t code);
// 0 for a locale the table does not know.
uint16_t languageFromLcid(uint32_t lcid);

}  // namespace dvdnav
