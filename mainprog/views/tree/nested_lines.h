#pragma once
// Line tables written as the syntax reads: each line with its depth below
// the block's first line, so that the parent of a line is the nearest line
// above it one level up. Nest turns such a table into the SyntaxLine table
// the walker of syntax_lines.h takes; LineIndex finds a line by its text at
// compile time (for the lines dynamic entries and child dumpers hang under).

#include <array>
#include <cstddef>
#include <string_view>

#include "mainprog/views/tree/syntax_lines.h"

template <class Record>
struct NestedLine {
  int depth;  // 0: directly under the block's first line
  std::string_view text;
  bool structural;
  bool (*present)(const Record&);
  void (*show)(SyntaxTree&, TreeHandle, const Record&, bool present);
};

template <class Record, size_t N>
constexpr std::array<SyntaxLine<Record>, N> Nest(const NestedLine<Record> (&lines)[N]) {
  constexpr int kMaxDepth = 8;
  std::array<SyntaxLine<Record>, N> table{};
  std::array<int, kMaxDepth> lastAt{};
  for (size_t i = 0; i < N; ++i) {
    const NestedLine<Record>& line = lines[i];
    const int depth = line.depth < 0 ? 0 : line.depth < kMaxDepth ? line.depth : kMaxDepth - 1;
    const int parent = depth == 0 ? kInBlock : lastAt[static_cast<size_t>(depth - 1)];
    table[i] = SyntaxLine<Record>{line.text, line.structural, parent, line.present, line.show};
    lastAt[static_cast<size_t>(depth)] = static_cast<int>(i);
  }
  return table;
}

// The index of the first line with `text`; -1 when there is none (which a
// static_assert at the caller turns into a compile error).
template <class Record, size_t N>
constexpr int LineIndex(const std::array<SyntaxLine<Record>, N>& table, std::string_view text) {
  for (size_t i = 0; i < N; ++i)
    if (table[i].text == text) return static_cast<int>(i);
  return -1;
}
