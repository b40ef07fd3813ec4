#pragma once
// 8-bit text of old index files. Those files were written on systems whose
// ANSI code page was Windows-1252, so that table converts them here, whatever
// the locale of the machine reading them.

#include <cstddef>
#include <string>

// The characters before the first NUL, reading at most maxBytes bytes (a
// field that fills its bytes has no terminator), as UTF-16.
std::u16string ToWide(const char* text, size_t maxBytes);
