#pragma once
// The text a parameter's value shows in the Settings page, and the value a
// typed text gives.

#include <string>
#include <string_view>

#include "platform/com/variant.h"

namespace settings_page {

// Texts "True"/"False", integers in decimal (a VT_UI4 as a signed 32-bit
// number, so 4294967295 shows as -1), VT_R8 with two decimals, texts as
// they are.
std::string FormatValueText(const VARIANT& value);

// Parses `text` into `value`, whose type is already set: integer types take
// the decimal integer the text starts with (blanks and a sign allowed, 0
// when there is none, limited to 32 bits; types narrower than 32 bits get
// it as VT_I4, for the parameter to convert or refuse), real and currency
// types the number it starts with, every other type the text itself as
// VT_BSTR.
void ParseValueText(std::string_view text, VARIANT* value);

}  // namespace settings_page
