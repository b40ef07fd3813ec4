#pragma once
// hrd_parameters() of a VUI: the coded picture buffer counts and scales, one
// triple of lines per CPB schedule (SchedSelIdx), and the delay lengths.

#include <array>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/tree/dynamic_lines.h"
#include "mainprog/views/tree/syntax_tree.h"

class HrdDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const avc_records::AvcHrdRecord* hrd);

  // The bit-rate, CPB-size and CBR lines, three per CPB schedule.
  const DynamicLines& Schedules() const { return schedules_; }

 private:
  std::array<TreeHandle, 8> items_{};
  DynamicLines schedules_{"}"};
};
