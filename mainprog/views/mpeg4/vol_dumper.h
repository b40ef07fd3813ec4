#pragma once
// VideoObjectLayer() of the last video object layer header the engine met,
// with both quantiser matrices (64 lines each, in the order the header
// codes them).

#include <array>

#include "mainprog/views/tree/syntax_tree.h"
#include "mpeg4dec/engine/frame_info.h"

class VolDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const mpeg4dec::VolSummary* vol);

 private:
  std::array<TreeHandle, 86> items_{};
  std::array<TreeHandle, 64> intraMatrix_{};
  std::array<TreeHandle, 64> nonIntraMatrix_{};
};
