#pragma once
// Field lines of the video descriptions, whose syntax values are often
// unsigned 32-bit Exp-Golomb codes: those print in full under "%d", where
// printf would show values above 2^31 - 1 as negative numbers.

#include <cstdint>
#include <type_traits>

#include "analyser/model/description_lines.h"

// The columns the video descriptions indent their lines to: a unit's own
// fields, then one column more for each level down.
namespace video_indent {
constexpr int32_t kFieldIndent = 7;
constexpr int32_t kLevel1 = 8;
constexpr int32_t kLevel2 = 9;
constexpr int32_t kLevel3 = 10;
constexpr int32_t kLevel4 = 11;
}  // namespace video_indent

template <class T>
auto InFull(const T& value) {
  if constexpr (std::is_same_v<T, uint32_t>) return int64_t{value};
  else return value;
}

// One line of one run: fmt::sprintf(format, args...).
template <class... Args>
void FieldLine(CTextBlock& block, COLORREF colour, int32_t indent, const char* format, const Args&... args) {
  Field(block, colour, indent, format, InFull(args)...);
}
