#pragma once
// An immutable copy of a header tree, handed from the thread that fills the
// tree to the user interface, which shows it. Nothing in a snapshot points
// back into the tree it was taken from.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/colorref.h"

// Identifies one item of a header tree for as long as the tree lives;
// a handle is never given to a second item. 0 is the tree's root.
using TreeHandle = uint64_t;
constexpr TreeHandle kTreeRoot = 0;

struct TreeRow {
  TreeHandle handle = 0;
  TreeHandle parent = kTreeRoot;
  int depth = 0;  // 0 for the items at the root level
  std::string name;
  std::string value;
  bool structural = false;  // construct lines, drawn bold
  COLORREF colour = 0;
};

struct TreeSnapshot {
  uint64_t changeCount = 0;  // the tree's change counter when it was taken
  std::vector<TreeRow> rows;  // depth first, each item before its children
};

using TreeSnapshotPtr = std::shared_ptr<const TreeSnapshot>;
