#pragma once
// The pieces every element description is built from: the first line (the
// black offset run and a title run), field lines of one run formatted with
// the description's printf-style format into a local string, and names read
// from the library's tables next to the headers.

#include <fmt/printf.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "analyser/model/text_block.h"
#include "analyser/model/text_format.h"
#include "platform/gui/colorref.h"

// The first line: the offset and the title, both at indent 0.
inline CTextLine TitleLine(int64_t position, std::string title, COLORREF colour) {
  CTextLine line(MakeOffsetRun(position));
  line.AddRun(CTextRun(std::move(title), colour, 0));
  return line;
}

// One line of one run: fmt::sprintf(format, args...).
template <class... Args>
void Field(CTextBlock& block, COLORREF colour, int32_t indent, const char* format, const Args&... args) {
  block.AddLine(fmt::sprintf(format, args...), colour, indent);
}

// An entry of a name table of the library, "Unknown" outside it.
template <size_t N>
const char* NameOf(const char* const (&names)[N], int64_t value) {
  return value >= 0 && static_cast<size_t>(value) < N ? names[value] : "Unknown";
}
