/*
 * Shows one H.264 sequence parameter set as tree lines in the order of the standard's syntax.
 * Build makes the fixed lines of kLines into items_ and puts the scaling list lines below their
 * loop. Update refreshes those and then adjusts the parts that come and go: one line for each
 * offset of the picture order count cycle, and a VuiDumper that exists only while the set carries
 * VUI parameters. That child block writes to the same control as its parent, so its lifetime is
 * tied to the parent's lines. AvcHasHighProfileFields decides whether the chroma, bit depth and
 * scaling fields apply.
 */
#include "mainprog/views/avc/sps_dumper.h"

#include <fmt/format.h>

#include <algorithm>

#include "mainprog/views/avc/avc_value_shows.h"
#include "mainprog/views/tree/nested_lines.h"
#include "mainprog/views/names/syntax_value_names.h"
#include "spl/h264/h264_hdr_seq_par_set.h"

namespace {

using avc_records::AvcSpsRecord;
using namespace syntax_show;

// Shows the name alone, so profiles without a name of their own can't be told apart here: 99 and
// 244 both read "Unknown".
void ProfileIdc(SyntaxTree& tree, TreeHandle item, const AvcSpsRecord& sps, bool present) {
  tree.SetString(item, AvcProfileName(sps.profile_idc), present);
}

// The five bits after constraint_set2_flag as the stream codes them: the
// later editions' constraint_set3..5 flags and two reserved bits.
void ReservedBits(SyntaxTree& tree, TreeHandle item, const AvcSpsRecord& sps, bool present) {
  // The set3 flag is the highest of the five bits and the four that follow it fill the rest. A
  // flag of 1 with following bits 0x5 gives 16 + 5 = 21. The masks keep a stray higher bit in the
  // record out of the result.
  tree.SetInt(item, (sps.constraint_set3_flag & 1) << 4 | (sps.constraint_bits_after_set3 & 0xF), present);
}

bool High(const AvcSpsRecord& s) { return AvcHasHighProfileFields(s); }
// Includes the profile test, because a Main profile record may still hold a chroma_format_idc that
// was never coded. The same goes for the scaling matrix flag below.
bool HighFourFourFour(const AvcSpsRecord& s) { return High(s) && s.chroma_format_idc == 3; }
bool ScalingMatrix(const AvcSpsRecord& s) { return High(s) && s.seq_scaling_matrix_present_flag != 0; }
bool Poc0(const AvcSpsRecord& s) { return s.pic_order_cnt_type == 0; }
bool Poc1(const AvcSpsRecord& s) { return s.pic_order_cnt_type == 1; }
bool FieldsAllowed(const AvcSpsRecord& s) { return s.frame_mbs_only_flag == 0; }
bool Cropping(const AvcSpsRecord& s) { return s.frame_cropping_flag != 0; }
bool HasVui(const AvcSpsRecord& s) { return s.vui_parameters_present_flag != 0; }

// Row order is display order and the index into items_, whose size in the header must match. The
// scaling list, reference frame offset and VUI lines have no rows, since they are added below the
// rows looked up after the table.
constexpr auto kLines = Nest<AvcSpsRecord>({
    {0, "profile_idc", kElement, nullptr, &ProfileIdc},
    {0, "constraint_set0_flag", kElement, nullptr, &Bool<&AvcSpsRecord::constraint_set0_flag>},
    {0, "constraint_set1_flag", kElement, nullptr, &Bool<&AvcSpsRecord::constraint_set1_flag>},
    {0, "constraint_set2_flag", kElement, nullptr, &Bool<&AvcSpsRecord::constraint_set2_flag>},
    {0, "reserved_zero_5bits", kElement, nullptr, &ReservedBits},
    {0, "level_idc", kElement, nullptr, &Int<&AvcSpsRecord::level_idc>},
    {0, "seq_parameter_set_id", kElement, nullptr, &Int<&AvcSpsRecord::seq_parameter_set_id>},
    {0, "if (profile_idc == 100 || profile_idc == 110 || profile_idc == 122 || profile_idc == 144) {", kConstruct,
     &High, nullptr},
    {1, "chroma_format_idc", kElement, &High, &Named<&AvcSpsRecord::chroma_format_idc, syntax_names::ChromaFormatNames>},
    {1, "if (chroma_format_idc == 3)", kConstruct, &HighFourFourFour, nullptr},
    {2, "residual_colour_transform_flag", kElement, &HighFourFourFour,
     &Bool<&AvcSpsRecord::residual_colour_transform_flag>},
    {1, "bit_depth_luma_minus8", kElement, &High, &avc_show::Pair<&AvcSpsRecord::bit_depth_luma_minus8, 8>},
    {1, "bit_depth_chroma_minus8", kElement, &High, &avc_show::Pair<&AvcSpsRecord::bit_depth_chroma_minus8, 8>},
    {1, "qpprime_y_zero_transform_bypass_flag", kElement, &High,
     &Bool<&AvcSpsRecord::qpprime_y_zero_transform_bypass_flag>},
    {1, "seq_scaling_matrix_present_flag", kElement, &High, &Bool<&AvcSpsRecord::seq_scaling_matrix_present_flag>},
    {1, "if (seq_scaling_matrix_present_flag)", kConstruct, &ScalingMatrix, nullptr},
    {2, "for (i = 0; i < 8; i++) {", kConstruct, &ScalingMatrix, nullptr},
    {2, "}", kConstruct, &ScalingMatrix, nullptr},
    {1, "}", kConstruct, &High, nullptr},
    {0, "log2_max_frame_num_minus4", kElement, nullptr, &avc_show::Pair<&AvcSpsRecord::log2_max_frame_num_minus4, 4>},
    {0, "pic_order_cnt_type", kElement, nullptr, &Int<&AvcSpsRecord::pic_order_cnt_type>},
    {0, "if (pic_order_cnt_type == 0)", kConstruct, &Poc0, nullptr},
    {1, "log2_max_pic_order_cnt_lsb_minus4", kElement, &Poc0,
     &avc_show::Pair<&AvcSpsRecord::log2_max_pic_order_cnt_lsb_minus4, 4>},
    {0, "else if (pic_order_cnt_type == 1) {", kConstruct, &Poc1, nullptr},
    {1, "delta_pic_order_always_zero_flag", kElement, &Poc1, &Int<&AvcSpsRecord::delta_pic_order_always_zero_flag>},
    {1, "offset_for_non_ref_pic", kElement, &Poc1, &Int<&AvcSpsRecord::offset_for_non_ref_pic>},
    {1, "offset_for_top_to_bottom_field", kElement, &Poc1, &Int<&AvcSpsRecord::offset_for_top_to_bottom_field>},
    {1, "num_ref_frames_in_pic_order_cnt_cycle", kElement, &Poc1,
     &Int<&AvcSpsRecord::num_ref_frames_in_pic_order_cnt_cycle>},
    {1, "for(i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; i++)", kConstruct, &Poc1, nullptr},
    {1, "}", kConstruct, &Poc1, nullptr},
    {0, "num_ref_frames", kElement, nullptr, &Int<&AvcSpsRecord::num_ref_frames>},
    {0, "gaps_in_frame_num_value_allowed_flag", kElement, nullptr,
     &Int<&AvcSpsRecord::gaps_in_frame_num_value_allowed_flag>},
    {0, "pic_width_in_mbs_minus1", kElement, nullptr, &avc_show::Pair<&AvcSpsRecord::pic_width_in_mbs_minus1, 1, 16>},
    {0, "pic_height_in_map_units_minus1", kElement, nullptr,
     &avc_show::Pair<&AvcSpsRecord::pic_height_in_map_units_minus1, 1, 16>},
    {0, "frame_mbs_only_flag", kElement, nullptr, &Int<&AvcSpsRecord::frame_mbs_only_flag>},
    {0, "if (!frame_mbs_only_flag)", kConstruct, &FieldsAllowed, nullptr},
    {1, "mb_adaptive_frame_field_flag", kElement, &FieldsAllowed, &Bool<&AvcSpsRecord::mb_adaptive_frame_field_flag>},
    {0, "direct_8x8_inference_flag", kElement, nullptr, &Bool<&AvcSpsRecord::direct_8x8_inference_flag>},
    {0, "frame_cropping_flag", kElement, nullptr, &Bool<&AvcSpsRecord::frame_cropping_flag>},
    {0, "if (frame_cropping_flag) {", kConstruct, &Cropping, nullptr},
    {1, "frame_crop_left_offset", kElement, &Cropping, &Int<&AvcSpsRecord::frame_crop_left_offset>},
    {1, "frame_crop_right_offset", kElement, &Cropping, &Int<&AvcSpsRecord::frame_crop_right_offset>},
    {1, "frame_crop_top_offset", kElement, &Cropping, &Int<&AvcSpsRecord::frame_crop_top_offset>},
    {1, "frame_crop_bottom_offset", kElement, &Cropping, &Int<&AvcSpsRecord::frame_crop_bottom_offset>},
    {1, "}", kConstruct, &Cropping, nullptr},
    {0, "vui_parameters_present_flag", kElement, nullptr, &Bool<&AvcSpsRecord::vui_parameters_present_flag>},
    {0, "if (vui_parameters_present_flag)", kConstruct, &HasVui, nullptr},
});
// Parents of the lines made at run time, found by their exact text. Changing the text of such a
// row without changing it here fails the assertion below instead of hanging lines under the wrong
// parent.
constexpr int kScalingLoop = LineIndex(kLines, "for (i = 0; i < 8; i++) {");
constexpr int kRefFrameLoop = LineIndex(kLines, "for(i = 0; i < num_ref_frames_in_pic_order_cnt_cycle; i++)");
constexpr int kIfVui = LineIndex(kLines, "if (vui_parameters_present_flag)");
static_assert(kScalingLoop >= 0 && kRefFrameLoop >= 0 && kIfVui >= 0);

}  // namespace

// Covers fewer profiles than AvcHasHighProfileFields: 244 has no name here, yet its high profile
// block is shown.
std::string_view AvcProfileName(int profile_idc) {
  switch (profile_idc) {
    case 66: return "Baseline";
    case 77: return "Main";
    case 88: return "Extended";
    case 100: return "High";
    case 110: return "High 10";
    case 122: return "High 4:2:2";
    case 144: return "High 4:4:4";
    default: return "Unknown";
  }
}

bool AvcHasHighProfileFields(const AvcSpsRecord& sps) {
  // The range is tested before the cast, since a uint8_t would wrap: 356 would become 100 and pass
  // for High.
  return sps.profile_idc >= 0 && sps.profile_idc <= 255 &&
         SPL_H264::HasChromaFormatFields(static_cast<uint8_t>(sps.profile_idc));
}

// The body runs before the members are destroyed, so vui_ still exists here and can be cut off
// from the control before its own destructor runs.
SpsDumper::~SpsDumper() {
  // A cleared dumper's control may be gone by now: its VUI block, whose
  // lines went with the dumper's, must not touch it either.
  if (vui_ && !IsAttached()) vui_->SetControl(nullptr);
}

void SpsDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("seq_parameter_set_rbsp", parent, index) == kTreeRoot) return;
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  // Fills items_, so it has to come before the scaling lists, which need the handle of their loop
  // line.
  BuildLines<AvcSpsRecord>(*this, kLines, items_, OpenBlockItem());
  scalingLists_.Build(*this, items_[kScalingLoop]);
  CloseBlock();
  // The old offset lines went with the old block. Only their handles are dropped here; the next
  // Update makes as many lines as the set needs.
  refFrameOffsets_.Reset();
  // A dumper built again starts without its VUI block, which went with the
  // lines it was built under.
  vui_.reset();
}

void SpsDumper::Update(const AvcSpsRecord* sps) {
  if (!sps || !IsAttached()) return;
  UpdateLines<AvcSpsRecord>(*this, kLines, items_, *sps);
  // A sequence set always has its 8x8 lists, so eightByEight is fixed. A 4:4:4 set shows twelve
  // lists instead of eight.
  scalingLists_.Update(*this, *sps,
                       {.block = ScalingMatrix(*sps), .eightByEight = true, .fourFourFour = HighFourFourFour(*sps)});

  // Every offset of the cycle, up to the syntax's 255.
  const int offsets = Poc1(*sps) ? std::clamp(sps->num_ref_frames_in_pic_order_cnt_cycle, 0,
                                              avc_records::kAvcMaxRefFramesInPocCycle)
                                 : 0;
  refFrameOffsets_.Resize(*this, items_[kRefFrameLoop], offsets,
                          [](int i) { return fmt::format("offset_for_ref_frame[{:03d}]", i); });
  // Runs after Resize, which makes the entries that this loop fills.
  for (int i = 0; i < offsets; ++i) SetInt(refFrameOffsets_.Entry(i), OffsetForRefFrame(*sps, i), true);

  if (HasVui(*sps)) {
    // The block is made once and then kept, so later refreshes update its lines in place instead
    // of building them again.
    if (!vui_) {
      vui_ = std::make_unique<VuiDumper>();
      vui_->Attach(Control(), items_[kIfVui], -1);
    }
    // Also runs for a block attached just now, which would otherwise have lines but no values.
    vui_->Update(&sps->vui);
  } else {
    // Destroying the dumper takes its lines out of the tree, together with the HRD blocks inside
    // it.
    vui_.reset();
  }
  SetLineColour(ClosingItem(), true);
}
