#pragma once
// A header tree as text, one line per row: two spaces per level, the name,
// " = " and the value when there is one, " [b]" for bold construct lines and
// " (grey)" for lines in the absent colour.

#include <string>

#include "mainprog/views/tree/header_tree_target.h"

inline std::string RenderTree(const HeaderTreeTarget& tree) {
  std::string text;
  const TreeSnapshotPtr snapshot = tree.Snapshot();
  for (const TreeRow& row : snapshot->rows) {
    text.append(static_cast<size_t>(row.depth) * 2, ' ').append(row.name);
    if (!row.value.empty()) text.append(" = ").append(row.value);
    if (row.structural) text.append(" [b]");
    if (row.colour == tree.AbsentColour()) text.append(" (grey)");
    text.append("\n");
  }
  return text;
}

constexpr COLORREF kWindowText = RGB(0, 0, 0);
constexpr COLORREF kGreyText = RGB(109, 109, 109);
