// A translated text that carries one number ("Stream %d"). Translations come
// from a language file, so their text is never handed to printf as a format.
#pragma once

#include <string>

// The text with its first "%d" replaced by the number and each "%%" by "%";
// any other "%" stands as it is, and a text without "%d" stays without the
// number.
std::string withNumber(const char* text, int number);
