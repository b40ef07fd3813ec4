#pragma once
// Numbers typed into the Find dialog and the HEX viewer. A decimal text is
// read the way the C library reads one (leading blanks, a sign, then the
// digits up to the first other character; none gives 0); a hexadecimal text
// must be hexadecimal digits throughout, where "x" and "X" count as the
// digit 0 so that a leading "0x" is harmless. A value that does not fit in
// 64 bits is refused (nullopt) rather than wrapped.

#include <cstdint>
#include <optional>
#include <string_view>

// 0-15 for 0-9, A-F and a-f; 0 for "x" and "X"; -1 for anything else.
int ParseHexDigit(char c);

std::optional<int64_t> ParseDecimal(std::string_view text);

// A hexadecimal offset: nullopt for a character that is not a digit (see
// ParseHexDigit) or a value beyond INT64_MAX. An empty text is 0.
std::optional<int64_t> ParseHexOffset(std::string_view text);
