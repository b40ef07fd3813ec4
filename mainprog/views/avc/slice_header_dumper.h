#pragma once
// slice_header() of one slice of the current H.264 picture. Conditions on
// the parameter sets are read from the PPS the slice names and the SPS that
// PPS names; when either id is out of range or names a set the decoder does
// not hold, every condition on that set reads false.

#include <array>
#include <span>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/avc/reordering_lines.h"
#include "mainprog/views/tree/syntax_tree.h"

// One slice with the sets it is read with (null when not held).
struct AvcSliceView {
  const avc_records::AvcSliceRecord* slice;
  const avc_records::AvcSpsRecord* sps;
  const avc_records::AvcPpsRecord* pps;
};

class SliceHeaderDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;

  void Build(TreeHandle parent, int index) override;
  // Null slices are ignored.
  void Update(const avc_records::AvcSliceRecord* slice, std::span<const avc_records::AvcSpsRecord> spsTable,
              std::span<const avc_records::AvcPpsRecord> ppsTable);

  // The reordering commands shown for list 0 and list 1.
  const ReorderingLines& Reordering(int list) const { return reordering_[list != 0]; }

 private:
  std::array<TreeHandle, 66> items_{};
  std::array<ReorderingLines, 2> reordering_;
};
