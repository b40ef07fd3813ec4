/*
 * Shows one H.264 slice header as tree lines laid out like the standard's syntax table. The table
 * kLines pairs each line with a condition and a function that shows its value; Build makes the
 * lines into items_ in table order, and Update runs the table again over an AvcSliceView of the
 * slice and its parameter sets. The reordering commands vary in number, so two ReorderingLines
 * objects keep them below the fixed "do {" lines. Update does nothing until the dumper is
 * attached.
 */
#include "mainprog/views/avc/slice_header_dumper.h"

#include <algorithm>

#include "mainprog/views/avc/avc_active_sets.h"
#include "mainprog/views/tree/nested_lines.h"
#include "mainprog/views/names/syntax_value_names.h"

namespace {

using avc_records::AvcSliceRecord;
using View = AvcSliceView;

// The numbers are those of slice_type_reduced, the slice type brought into the range 0 to 4. The
// coded slice_type may also be 5 to 9, so conditions must not compare it with these names.
enum ReducedType { kP = 0, kB = 1, kI = 2, kSP = 3, kSI = 4 };

// Value shows of the slice's own fields.
template <auto Member>
void Int(SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
  // The member is a template argument, so each instantiation is a plain function whose address
  // fits in a constexpr table row. The value is handed over even when present is false; the tree
  // then shows "na" in its place.
  tree.SetInt(item, v.slice->*Member, present);
}
template <auto Member>
void Bool(SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
  tree.SetBool(item, v.slice->*Member, present);
}
template <auto Member, const std::string_view& IfZero, const std::string_view& IfSet>
void FlagNamed(SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
  // Any value other than zero takes the IfSet name, while the number shown stays the stored one:
  // field_pic_flag 1 gives "1 (field)".
  const int value = v.slice->*Member;
  tree.SetValueName(item, value, value ? IfSet : IfZero, present);
}
// The record keeps twice the coded *_div2 value: shown as coded, then as kept.
template <auto Member>
void HalfAndWhole(SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
  // The halving is exact because the stored value is even: -4 is shown as "-2 (-4)" and 12 as "6
  // (12)".
  const int stored = v.slice->*Member;
  tree.SetIntPair(item, stored / 2, stored, present);
}
void SliceType(SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
  tree.SetValueName(item, v.slice->slice_type,
                    NameOf(0, 9, v.slice->slice_type_reduced, syntax_names::AvcSliceTypeNames), present);
}

// These need static storage at namespace scope, since FlagNamed takes them as reference template
// arguments.
constexpr std::string_view kFrame = "frame", kField = "field";
constexpr std::string_view kTop = "top", kBottom = "bottom";
constexpr std::string_view kTemporal = "temporal", kSpatial = "spatial";
constexpr std::string_view kNonSwitching = "non-switching", kSwitching = "switching";

int Type(const View& v) { return v.slice->slice_type_reduced; }
bool IsB(const View& v) { return Type(v) == kB; }
bool IsSP(const View& v) { return Type(v) == kSP; }
bool PorSPorB(const View& v) { return Type(v) == kP || Type(v) == kSP || Type(v) == kB; }
// Not the same as PorSPorB for a type outside 0 to 4: a reduced type of 40 counts as not intra
// here but is none of P, SP or B there. The two follow the different wording of the syntax
// conditions, so one can't stand in for the other.
bool NotIntra(const View& v) { return Type(v) != kI && Type(v) != kSI; }
bool SPorSI(const View& v) { return Type(v) == kSP || Type(v) == kSI; }

// A condition that reads a parameter set tests the pointer first, so a set that is not held makes
// it false. With no SPS the field block is greyed, just as for a stream with frames only.
bool Fields(const View& v) { return v.sps && v.sps->frame_mbs_only_flag == 0; }
bool FieldPicture(const View& v) { return Fields(v) && v.slice->field_pic_flag != 0; }
// NAL unit type 5 is a slice of an IDR picture, the only kind that carries idr_pic_id.
bool Idr(const View& v) { return v.slice->nal_unit_type == 5; }
bool Poc0(const View& v) { return v.sps && v.sps->pic_order_cnt_type == 0; }
// The bottom field's own delta is coded only for a frame, where one slice header serves both
// fields. The rule is shared by picture order count types 0 and 1.
bool BottomInFrame(const View& v) { return v.pps && v.pps->pic_order_present_flag && !v.slice->field_pic_flag; }
bool Poc0Bottom(const View& v) { return Poc0(v) && BottomInFrame(v); }
bool Poc1Deltas(const View& v) {
  return v.sps && v.sps->pic_order_cnt_type == 1 && !v.sps->delta_pic_order_always_zero_flag;
}
bool Poc1Bottom(const View& v) { return Poc1Deltas(v) && BottomInFrame(v); }
bool Redundant(const View& v) { return v.pps && v.pps->redundant_pic_cnt_present_flag; }
bool Override(const View& v) { return PorSPorB(v) && v.slice->num_ref_idx_active_override_flag; }
bool OverrideB(const View& v) { return Override(v) && IsB(v); }
bool ReorderL0(const View& v) { return NotIntra(v) && v.slice->ref_pic_list_reordering_flag_l0; }
bool ReorderL1(const View& v) { return IsB(v) && v.slice->ref_pic_list_reordering_flag_l1; }
// P and SP slices follow weighted_pred_flag, B slices follow weighted_bipred_idc. Only the value 1
// counts for B: with 2 the weights are implicit and no table is coded.
bool Weights(const View& v) {
  return v.pps && ((v.pps->weighted_pred_flag && (Type(v) == kP || Type(v) == kSP)) ||
                   (v.pps->weighted_bipred_idc == 1 && IsB(v)));
}
bool Reference(const View& v) { return v.slice->nal_ref_idc != 0; }
bool Cabac(const View& v) { return v.pps && v.pps->entropy_coding_mode_flag && NotIntra(v); }
bool Deblocking(const View& v) { return v.pps && v.pps->deblocking_filter_control_present_flag; }
// The value 1 turns the filter off, and then no offsets are coded. A value of 0 or 2 keeps both
// offset lines.
bool FilterOffsets(const View& v) { return Deblocking(v) && v.slice->disable_deblocking_filter_idc != 1; }
// Only map types 3 to 5 let the slice groups change from picture to picture, and only with more
// than one group, so num_slice_groups_minus1 must be above 0.
bool ChangeCycle(const View& v) {
  return v.pps && v.pps->num_slice_groups_minus1 > 0 && v.pps->slice_group_map_type >= 3 &&
         v.pps->slice_group_map_type <= 5;
}

// Each row holds depth, text, kind, condition and show function. A null condition marks a line
// that applies to every slice, and a null show function a line without a value. A closing "}" row
// repeats the condition of its opening row, so both turn grey together, and sits one level deeper.
// Row order is display order and also the index into items_, so a row added or removed here also
// needs a new array size in the header.
constexpr auto kLines = Nest<View>({
    {0, "first_mb_in_slice", kElement, nullptr, &Int<&AvcSliceRecord::first_mb_in_slice>},
    {0, "slice_type", kElement, nullptr, &SliceType},
    {0, "pic_parameter_set_id", kElement, nullptr, &Int<&AvcSliceRecord::pic_parameter_set_id>},
    {0, "frame_num", kElement, nullptr, &Int<&AvcSliceRecord::frame_num>},
    {0, "if (!frame_mbs_only_flag) {", kConstruct, &Fields, nullptr},
    {1, "field_pic_flag", kElement, &Fields, &FlagNamed<&AvcSliceRecord::field_pic_flag, kFrame, kField>},
    {1, "if (field_pic_flag)", kConstruct, &FieldPicture, nullptr},
    {2, "bottom_field_flag", kElement, &FieldPicture, &FlagNamed<&AvcSliceRecord::bottom_field_flag, kTop, kBottom>},
    {1, "}", kConstruct, &Fields, nullptr},
    {0, "if (nal_unit_type == 5)", kConstruct, &Idr, nullptr},
    {1, "idr_pic_id", kElement, &Idr, &Int<&AvcSliceRecord::idr_pic_id>},
    {0, "if (pic_order_cnt_type == 0) {", kConstruct, &Poc0, nullptr},
    {1, "pic_order_cnt_lsb", kElement, &Poc0, &Int<&AvcSliceRecord::pic_order_cnt_lsb>},
    {1, "if (pic_order_present_flag && !field_pic_flag)", kConstruct, &Poc0Bottom, nullptr},
    {2, "delta_pic_order_cnt_bottom", kElement, &Poc0Bottom, &Int<&AvcSliceRecord::delta_pic_order_cnt_bottom>},
    {1, "}", kConstruct, &Poc0, nullptr},
    {0, "if (pic_order_cnt_type == 1 && !delta_pic_order_always_zero_flag) {", kConstruct, &Poc1Deltas, nullptr},
    {1, "delta_pic_order_cnt[0]", kElement, &Poc1Deltas,
     [](SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
       tree.SetInt(item, v.slice->delta_pic_order_cnt[0], present);
     }},
    {1, "if (pic_order_present_flag && !field_pic_flag)", kConstruct, &Poc1Bottom, nullptr},
    {2, "delta_pic_order_cnt[1]", kElement, &Poc1Bottom,
     [](SyntaxTree& tree, TreeHandle item, const View& v, bool present) {
       tree.SetInt(item, v.slice->delta_pic_order_cnt[1], present);
     }},
    {1, "}", kConstruct, &Poc1Deltas, nullptr},
    {0, "if (redundant_pic_cnt_present_flag)", kConstruct, &Redundant, nullptr},
    {1, "redundant_pic_cnt", kElement, &Redundant, &Int<&AvcSliceRecord::redundant_pic_cnt>},
    {0, "if (slice_type == B)", kConstruct, &IsB, nullptr},
    {1, "direct_spatial_mv_pred_flag", kElement, &IsB,
     &FlagNamed<&AvcSliceRecord::direct_spatial_mv_pred_flag, kTemporal, kSpatial>},
    {0, "if (slice_type == P || slice_type == SP || slice_type == B) {", kConstruct, &PorSPorB, nullptr},
    {1, "num_ref_idx_active_override_flag", kElement, &PorSPorB,
     &Bool<&AvcSliceRecord::num_ref_idx_active_override_flag>},
    {1, "if (num_ref_idx_active_override_flag) {", kConstruct, &Override, nullptr},
    {2, "num_ref_idx_l0_active_minus1", kElement, &Override, &Int<&AvcSliceRecord::num_ref_idx_l0_active_minus1>},
    {2, "if (slice_type == B )", kConstruct, &OverrideB, nullptr},
    {3, "num_ref_idx_l1_active_minus1", kElement, &OverrideB, &Int<&AvcSliceRecord::num_ref_idx_l1_active_minus1>},
    {2, "}", kConstruct, &Override, nullptr},
    {1, "}", kConstruct, &PorSPorB, nullptr},
    {0, "ref_pic_list_reordering()", kConstruct, nullptr, nullptr},
    {1, "if (slice_type != I && slice_type != SI) {", kConstruct, &NotIntra, nullptr},
    {2, "ref_pic_list_reordering_flag_l0", kElement, &NotIntra, &Bool<&AvcSliceRecord::ref_pic_list_reordering_flag_l0>},
    {2, "if (ref_pic_list_reordering_flag_l0)", kConstruct, &ReorderL0, nullptr},
    {3, "do {", kConstruct, &ReorderL0, nullptr},
    {2, "}", kConstruct, &NotIntra, nullptr},
    {1, "if (slice_type == B) {", kConstruct, &IsB, nullptr},
    {2, "ref_pic_list_reordering_flag_l1", kElement, &IsB, &Bool<&AvcSliceRecord::ref_pic_list_reordering_flag_l1>},
    {2, "if (ref_pic_list_reordering_flag_l1)", kConstruct, &ReorderL1, nullptr},
    {3, "do {", kConstruct, &ReorderL1, nullptr},
    {2, "}", kConstruct, &IsB, nullptr},
    {1, "}", kConstruct, nullptr, nullptr},
    {0,
     "if ((weighted_pred_flag && (slice_type == P || slice_type == SP)) || (weighted_bipred_idc == 1 && slice_type "
     "== B))",
     kConstruct, &Weights, nullptr},
    // The two sub-structures are not dumped: plain lines without a value.
    {1, "pred_weight_table()", kElement, &Weights, nullptr},
    {0, "if (nal_ref_idc != 0)", kConstruct, &Reference, nullptr},
    {1, "dec_ref_pic_marking()", kElement, &Reference, nullptr},
    {0, "if (entropy_coding_mode_flag && slice_type != I && slice_type != SI)", kConstruct, &Cabac, nullptr},
    {1, "cabac_init_idc", kElement, &Cabac, &Int<&AvcSliceRecord::cabac_init_idc>},
    {0, "slice_qp_delta", kElement, nullptr, &Int<&AvcSliceRecord::slice_qp_delta>},
    {0, "if (slice_type == SP || slice_type == SI) {", kConstruct, &SPorSI, nullptr},
    {1, "if (slice_type == SP)", kConstruct, &IsSP, nullptr},
    {2, "sp_for_switch_flag", kElement, &IsSP,
     &FlagNamed<&AvcSliceRecord::sp_for_switch_flag, kNonSwitching, kSwitching>},
    {1, "slice_qs_delta", kElement, &SPorSI, &Int<&AvcSliceRecord::slice_qs_delta>},
    {1, "}", kConstruct, &SPorSI, nullptr},
    {0, "if (deblocking_filter_control_present_flag) {", kConstruct, &Deblocking, nullptr},
    {1, "disable_deblocking_filter_idc", kElement, &Deblocking, &Int<&AvcSliceRecord::disable_deblocking_filter_idc>},
    {1, "if (disable_deblocking_filter_idc != 1) {", kConstruct, &FilterOffsets, nullptr},
    {2, "slice_alpha_c0_offset_div2", kElement, &FilterOffsets, &HalfAndWhole<&AvcSliceRecord::slice_alpha_c0_offset>},
    {2, "slice_beta_offset_div2", kElement, &FilterOffsets, &HalfAndWhole<&AvcSliceRecord::slice_beta_offset>},
    {2, "}", kConstruct, &FilterOffsets, nullptr},
    {1, "}", kConstruct, &Deblocking, nullptr},
    {0, "if (num_slice_groups_minus1 > 0 && slice_group_map_type >= 3 && slice_group_map_type <= 5)", kConstruct,
     &ChangeCycle, nullptr},
    {1, "slice_group_change_cycle", kElement, &ChangeCycle, &Int<&AvcSliceRecord::slice_group_change_cycle>},
});
// The text "do {" occurs twice, so each is found through the unique condition line just above it.
// Nothing may be put between the two rows; the assertion below stops the build if something is.
constexpr int kDoL0 = LineIndex(kLines, "if (ref_pic_list_reordering_flag_l0)") + 1;
constexpr int kDoL1 = LineIndex(kLines, "if (ref_pic_list_reordering_flag_l1)") + 1;
static_assert(kLines[kDoL0].text == "do {" && kLines[kDoL1].text == "do {");

// Commands shown for one list: up to and including the first idc 3, at most
// num_ref_idx_lX_active_minus1 + 2 (the changes and the final 3) and at most
// as many as the record keeps.
int CommandCount(const avc_records::AvcReorderingRecord& list, int numRefIdxActiveMinus1) {
  // The sum is made in 64 bits because a broken header may hold INT_MAX, where adding 2 to an int
  // would overflow. A count of 1 gives a limit of 3, INT_MAX gives the record's capacity, and -2
  // or less gives 0.
  const int limit = static_cast<int>(
      std::clamp<int64_t>(int64_t{numRefIdxActiveMinus1} + 2, 0, avc_records::kAvcReorderingCommands));
  // With idcs 0, 2, 3, 1 and a limit of 4, the 3 at index 2 ends the list and three commands are
  // shown; the 1 behind it is left over and ignored.
  for (int k = 0; k < limit; ++k)
    if (list.reordering_of_pic_nums_idc[k] == 3) return k + 1;
  // No 3 was found within the limit, so the list is cut there.
  return limit;
}

}  // namespace

void SliceHeaderDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("slice_header", parent, index) == kTreeRoot) return;
  // Ties the table to the array size written in the header, so that kLines and items_ can be
  // walked with one index.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<View>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
  // The command lines of an earlier build hung under lines that have been replaced, so their
  // handles must be forgotten before the next Update.
  for (ReorderingLines& list : reordering_) list.Reset();
}

void SliceHeaderDumper::Update(const AvcSliceRecord* slice, std::span<const avc_records::AvcSpsRecord> spsTable,
                               std::span<const avc_records::AvcPpsRecord> ppsTable) {
  if (!slice || !IsAttached()) return;
  // The PPS comes first, because the slice names only the PPS and the SPS is found through it. A
  // PPS that is not held therefore leaves both pointers null.
  View view{slice, nullptr, avc_sets::PpsOf(*slice, ppsTable)};
  view.sps = avc_sets::SpsOf(view.pps, spsTable);
  UpdateLines<View>(*this, kLines, items_, view);
  // A list that is not coded gets a count of 0, which takes away the commands of an earlier slice.
  // The flag is passed as well, so that the remaining loop lines turn grey.
  const bool l0 = ReorderL0(view), l1 = ReorderL1(view);
  reordering_[0].Update(*this, items_[kDoL0], slice->reordering_l0,
                        l0 ? CommandCount(slice->reordering_l0, slice->num_ref_idx_l0_active_minus1) : 0, l0);
  reordering_[1].Update(*this, items_[kDoL1], slice->reordering_l1,
                        l1 ? CommandCount(slice->reordering_l1, slice->num_ref_idx_l1_active_minus1) : 0, l1);
  SetLineColour(ClosingItem(), true);
}
