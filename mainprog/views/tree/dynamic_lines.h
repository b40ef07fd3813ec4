#pragma once
// Lines whose number changes from header to header (one per array entry,
// such as "offset_for_ref_frame[000]"), kept under one parent line with an
// optional closing line ("}" or "} while (...)") that always stays last.
// Entries that remain from the previous header keep their items, so the
// tree's expansion and selection survive a refresh.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mainprog/views/tree/syntax_tree.h"

class DynamicLines {
 public:
  // `closing`: the text of the closing line, empty for none.
  explicit DynamicLines(std::string closing = {}) : closingText_(std::move(closing)) {}

  // Makes `count` entries under `parent`, entry i named `nameOf(i)`; the
  // closing line follows them. Nothing happens while `tree` is detached.
  void Resize(SyntaxTree& tree, TreeHandle parent, int count, const std::function<std::string(int)>& nameOf);
  // Forgets the items (after the dumper was cleared).
  void Reset();

  int Count() const { return static_cast<int>(entries_.size()); }
  TreeHandle Entry(int i) const { return entries_[static_cast<size_t>(i)]; }
  TreeHandle Closing() const { return closing_; }

 private:
  std::string closingText_;
  TreeHandle parent_ = kTreeRoot;
  std::vector<TreeHandle> entries_;
  TreeHandle closing_ = kTreeRoot;
};
