#pragma once
// The numbers at the start of a text, read the way the C library's ato- and
// strto- functions do: leading blanks, a sign, then digits up to the first
// character that is none; nothing readable gives 0. Values too large for the
// result saturate instead of overflowing.

#include <cstdint>
#include <string_view>

int64_t LeadingDecimal(std::string_view text);
// Hexadecimal digits, after an optional "0x" or "0X".
uint64_t LeadingHex(std::string_view text);
