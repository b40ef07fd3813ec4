#pragma once
// Group_of_VideoObjectPlane() of the last GOV header the engine met: the
// time code with its hours, minutes and seconds, closed_gov and
// broken_link.

#include <array>

#include "mainprog/views/tree/syntax_tree.h"
#include "mpeg4dec/engine/frame_info.h"

class GovDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const mpeg4dec::DecodedFrameInfo* info);

 private:
  std::array<TreeHandle, 4> items_{};
};
