#pragma once
// VisualObjectSequence() of the last visual object sequence header the
// engine met: the start code and profile_and_level_indication.

#include <array>

#include "mainprog/views/tree/syntax_tree.h"
#include "mpeg4dec/engine/frame_info.h"

class VosDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const mpeg4dec::DecodedFrameInfo* info);

 private:
  std::array<TreeHandle, 2> items_{};
};
