#pragma once
// seq_parameter_set_rbsp() of one H.264 sequence parameter set, with its
// VUI block (a VuiDumper under "if (vui_parameters_present_flag)") while the
// set carries VUI parameters.

#include <array>
#include <memory>
#include <string_view>

#include "decoderrecords/avc_records.h"
#include "mainprog/views/avc/scaling_list_lines.h"
#include "mainprog/views/avc/vui_dumper.h"
#include "mainprog/views/tree/dynamic_lines.h"
#include "mainprog/views/tree/syntax_tree.h"

// The name shown for profile_idc: "Baseline", "Main", ..., "Unknown".
std::string_view AvcProfileName(int profile_idc);

// Whether the set carries chroma_format_idc, the bit depths and the scaling
// matrix: every profile that codes them, not only the four High profiles
// the block's condition line names.
bool AvcHasHighProfileFields(const avc_records::AvcSpsRecord& sps);

class SpsDumper : public SyntaxTree {
 public:
  using SyntaxTree::SyntaxTree;
  ~SpsDumper() override;

  void Build(TreeHandle parent, int index) override;
  // Null records are ignored.
  void Update(const avc_records::AvcSpsRecord* sps);

  const VuiDumper* Vui() const { return vui_.get(); }
  const DynamicLines& RefFrameOffsets() const { return refFrameOffsets_; }

 private:
  std::array<TreeHandle, 47> items_{};
  ScalingListLines scalingLists_{"seq_scaling_list_present_flag"};
  DynamicLines refFrameOffsets_;
  std::unique_ptr<VuiDumper> vui_;
};
