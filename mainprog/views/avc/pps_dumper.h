#pragma once
// pic_parameter_set_rbsp() of one H.264 picture parameter set: slice-group
// maps with their per-group lines, and the extension fields with the
// scaling lists.

#include <array>
#include <span>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/avc/scaling_list_lines.h"
#include "mainprog/views/tree/dynamic_lines.h"
#include "mainprog/views/tree/syntax_tree.h"

class PpsDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored. `spsTable` gives the set's sequence parameter
  // set, whose chroma format decides whether the four further 8x8 lists of
  // 4:4:4 are shown; without it (or with an id it does not hold) they are not.
  void Update(const avc_records::AvcPpsRecord* pps, std::span<const avc_records::AvcSpsRecord> spsTable = {});

  const DynamicLines& RunLengths() const { return runLengths_; }
  const DynamicLines& Rectangles() const { return rectangles_; }

 private:
  std::array<TreeHandle, 37> items_{};
  DynamicLines runLengths_;
  DynamicLines rectangles_{"}"};
  ScalingListLines scalingLists_{"pic_scaling_list_present_flag"};
};
