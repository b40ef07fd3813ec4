#pragma once
// VideoObjectPlane() of the current picture. The record repeats the layer
// values the plane's syntax depends on (shape, sprites, reduced resolution,
// interlacing).

#include <array>

#include "mainprog/views/tree/syntax_tree.h"
#include "mpeg4dec/engine/frame_info.h"

class VopDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const mpeg4dec::VopSummary* vop);

 private:
  std::array<TreeHandle, 25> items_{};
};
