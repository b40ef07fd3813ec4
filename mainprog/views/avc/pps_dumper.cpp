/*
 * Shows one picture parameter set as a block of tree lines. A constant table holds the fixed
 * syntax lines, each with the predicate that decides whether it counts as present; Build inserts
 * them once and Update recolours and fills them for each set. Lines whose number depends on the
 * stream, the run lengths, rectangles and scaling lists, hang under loop lines of that table and
 * are resized or extended during Update. The same predicates drive the table and those counts, so
 * both follow one reading of the record.
 */
#include "mainprog/views/avc/pps_dumper.h"

#include <fmt/format.h>

#include <algorithm>

#include "mainprog/views/avc/avc_active_sets.h"
#include "mainprog/views/avc/avc_value_shows.h"
#include "mainprog/views/tree/nested_lines.h"

namespace {

using avc_records::AvcPpsRecord;
using namespace syntax_show;

// Named objects at namespace scope because FlagNamed takes them as template arguments, where a
// string literal is not allowed.
constexpr std::string_view kCavlc = "CAVLC";
constexpr std::string_view kCabac = "CABAC";

// The most slice groups H.264 allows; bounds the per-group loops in Update.
constexpr int kMaxSliceGroups = 8;

// Each nested predicate repeats the condition of the block around it, so an inner line cannot show
// as present inside an absent block. With num_slice_groups_minus1 = 0, a leftover
// slice_group_map_type of 2 therefore lights up nothing and adds no rectangles. Keep this when
// adding a predicate.
bool Groups(const AvcPpsRecord& p) { return p.num_slice_groups_minus1 > 0; }
bool MapType0(const AvcPpsRecord& p) { return Groups(p) && p.slice_group_map_type == 0; }
bool MapType2(const AvcPpsRecord& p) { return Groups(p) && p.slice_group_map_type == 2; }
bool MapType345(const AvcPpsRecord& p) {
  return Groups(p) && p.slice_group_map_type >= 3 && p.slice_group_map_type <= 5;
}
bool MapType6(const AvcPpsRecord& p) { return Groups(p) && p.slice_group_map_type == 6; }
bool MoreData(const AvcPpsRecord& p) { return p.more_data != 0; }
// Needs more_data as well: without the extension fields a set pic_scaling_matrix_present_flag is
// disregarded.
bool ScalingMatrix(const AvcPpsRecord& p) { return MoreData(p) && p.pic_scaling_matrix_present_flag != 0; }

constexpr auto kLines = Nest<AvcPpsRecord>({
    {0, "pic_parameter_set_id", kElement, nullptr, &Int<&AvcPpsRecord::pic_parameter_set_id>},
    {0, "seq_parameter_set_id", kElement, nullptr, &Int<&AvcPpsRecord::seq_parameter_set_id>},
    {0, "entropy_coding_mode_flag", kElement, nullptr,
     &avc_show::FlagNamed<&AvcPpsRecord::entropy_coding_mode_flag, kCavlc, kCabac>},
    {0, "pic_order_present_flag", kElement, nullptr, &Bool<&AvcPpsRecord::pic_order_present_flag>},
    {0, "num_slice_groups_minus1", kElement, nullptr, &avc_show::Pair<&AvcPpsRecord::num_slice_groups_minus1, 1>},
    {0, "if (num_slice_groups_minus1 > 0) {", kConstruct, &Groups, nullptr},
    {1, "slice_group_map_type", kElement, &Groups, &Int<&AvcPpsRecord::slice_group_map_type>},
    // The branch lines of map types 0 and 2 are drawn plain, unlike the rest.
    {1, "if (slice_group_map_type == 0)", kElement, &MapType0, nullptr},
    {2, "for (iGroup = 0; iGroup <= num_slice_groups_minus1; iGroup++)", kConstruct, &MapType0, nullptr},
    {1, "else if (slice_group_map_type == 2)", kElement, &MapType2, nullptr},
    {2, "for (iGroup = 0; iGroup < num_slice_groups_minus1; iGroup++) {", kConstruct, &MapType2, nullptr},
    {1,
     "else if ((slice_group_map_type == 3) || (slice_group_map_type == 4) || (slice_group_map_type == 5))",
     kConstruct, &MapType345, nullptr},
    {2, "slice_group_change_direction_flag", kElement, &MapType345,
     &Int<&AvcPpsRecord::slice_group_change_direction_flag>},
    {2, "slice_group_change_rate_minus1", kElement, &MapType345,
     &avc_show::Pair<&AvcPpsRecord::slice_group_change_rate_minus1, 1>},
    {1, "} else if (slice_group_map_type == 6) {", kConstruct, &MapType6, nullptr},
    {2, "pic_size_in_map_units_minus1", kElement, &MapType6,
     &avc_show::Pair<&AvcPpsRecord::pic_size_in_map_units_minus1, 1>},
    {2, "for (i = 0; i <= pic_size_in_map_units_minus1; i++)", kConstruct, &MapType6, nullptr},
    {2, "}", kConstruct, &MapType6, nullptr},
    {1, "}", kConstruct, &Groups, nullptr},
    {0, "num_ref_idx_l0_active_minus1", kElement, nullptr,
     &avc_show::Pair<&AvcPpsRecord::num_ref_idx_l0_active_minus1, 1>},
    {0, "num_ref_idx_l1_active_minus1", kElement, nullptr,
     &avc_show::Pair<&AvcPpsRecord::num_ref_idx_l1_active_minus1, 1>},
    {0, "weighted_pred_flag", kElement, nullptr, &Bool<&AvcPpsRecord::weighted_pred_flag>},
    {0, "weighted_bipred_idc", kElement, nullptr, &Int<&AvcPpsRecord::weighted_bipred_idc>},
    {0, "pic_init_qp_minus26", kElement, nullptr, &avc_show::Pair<&AvcPpsRecord::pic_init_qp_minus26, 26>},
    {0, "pic_init_qs_minus26", kElement, nullptr, &avc_show::Pair<&AvcPpsRecord::pic_init_qs_minus26, 26>},
    {0, "chroma_qp_index_offset", kElement, nullptr, &Int<&AvcPpsRecord::chroma_qp_index_offset>},
    {0, "deblocking_filter_control_present_flag", kElement, nullptr,
     &Bool<&AvcPpsRecord::deblocking_filter_control_present_flag>},
    {0, "constrained_intra_pred_flag", kElement, nullptr, &Bool<&AvcPpsRecord::constrained_intra_pred_flag>},
    {0, "redundant_pic_cnt_present_flag", kElement, nullptr, &Bool<&AvcPpsRecord::redundant_pic_cnt_present_flag>},
    {0, "if (more_rbsp_data()) {", kConstruct, &MoreData, nullptr},
    {1, "transform_8x8_mode_flag", kElement, &MoreData, &Bool<&AvcPpsRecord::transform_8x8_mode_flag>},
    {1, "pic_scaling_matrix_present_flag", kElement, &MoreData, &Bool<&AvcPpsRecord::pic_scaling_matrix_present_flag>},
    {1, "if (pic_scaling_matrix_present_flag)", kConstruct, &ScalingMatrix, nullptr},
    {2, "for (i = 0; i < 6 + 2 * transform_8x8_mode_flag; i++) {", kConstruct, &ScalingMatrix, nullptr},
    {2, "}", kConstruct, &ScalingMatrix, nullptr},
    {1, "second_chroma_qp_index_offset", kElement, &MoreData, &Int<&AvcPpsRecord::second_chroma_qp_index_offset>},
    {1, "}", kConstruct, &MoreData, nullptr},
});
// The loop lines that receive further lines, looked up by text. The first two differ only in <=
// against < and in the trailing brace, so an edit to the table has to be made here too.
constexpr int kRunLengthLoop = LineIndex(kLines, "for (iGroup = 0; iGroup <= num_slice_groups_minus1; iGroup++)");
constexpr int kRectangleLoop = LineIndex(kLines, "for (iGroup = 0; iGroup < num_slice_groups_minus1; iGroup++) {");
constexpr int kScalingLoop = LineIndex(kLines, "for (i = 0; i < 6 + 2 * transform_8x8_mode_flag; i++) {");
static_assert(kRunLengthLoop >= 0 && kRectangleLoop >= 0 && kScalingLoop >= 0);

}  // namespace

void PpsDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("pic_parameter_set_rbsp", parent, index) == kTreeRoot) return;
  // items_ is filled by table index, so its size in the header has to change with the number of
  // table lines.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcPpsRecord>(*this, kLines, items_, OpenBlockItem());
  // Needs the loop's item, hence after BuildLines.
  scalingLists_.Build(*this, items_[kScalingLoop]);
  CloseBlock();
  // Handles from an earlier Build mean nothing in the new block, so they are forgotten before
  // anything is resized. The rectangle loop is then set up with zero entries, for which an empty
  // name function will do.
  runLengths_.Reset();
  rectangles_.Reset();
  rectangles_.Resize(*this, items_[kRectangleLoop], 0, {});
}

void PpsDumper::Update(const AvcPpsRecord* pps, std::span<const avc_records::AvcSpsRecord> spsTable) {
  if (!pps || !IsAttached()) return;
  UpdateLines<AvcPpsRecord>(*this, kLines, items_, *pps);

  // One run length per slice group, one rectangle per group but the last.
  const int groups = std::clamp(pps->num_slice_groups_minus1, -1, kMaxSliceGroups - 1) + 1;
  // Any other map type gives a count of 0, which takes away the lines left by the previous set.
  // With num_slice_groups_minus1 = 2 and map type 0, groups is 3 and the lines are
  // run_length_minus1[0] to [2].
  const int runLengths = MapType0(*pps) ? groups : 0;
  runLengths_.Resize(*this, items_[kRunLengthLoop], runLengths,
                     [](int i) { return fmt::format("run_length_minus1[{}]", i); });
  // Drawn as present without a test: these lines exist only while map type 0 applies.
  for (int i = 0; i < runLengths; ++i) SetInt(runLengths_.Entry(i), pps->run_length_minus1[i], true);
  // The last group has no rectangle, as it takes whatever the others leave over. The max keeps a
  // count of zero groups from turning into -1.
  const int rectangles = MapType2(*pps) ? std::max(groups - 1, 0) : 0;
  // Two lines per rectangle, even ones top_left and odd ones bottom_right. Three groups give 2
  // rectangles and 4 lines: top_left[0], bottom_right[0], top_left[1], bottom_right[1].
  rectangles_.Resize(*this, items_[kRectangleLoop], 2 * rectangles,
                     [](int i) { return fmt::format(fmt::runtime(i % 2 ? "bottom_right[{}]" : "top_left[{}]"), i / 2); });
  for (int i = 0; i < rectangles; ++i) {
    SetInt(rectangles_.Entry(2 * i), pps->top_left[i], true);
    SetInt(rectangles_.Entry(2 * i + 1), pps->bottom_right[i], true);
  }
  // The closing brace outlives its entries, so unlike them it needs the predicate for its colour.
  SetLineColour(rectangles_.Closing(), MapType2(*pps));

  // May be null, which counts as not 4:4:4 below. The picture set does not carry the chroma format
  // itself.
  const avc_records::AvcSpsRecord* sps = avc_sets::SpsOf(pps, spsTable);
  // Of the three settings only fourFourFour changes how many lines there are; block and
  // eightByEight just decide which of them are coloured as present.
  scalingLists_.Update(*this, *pps,
                       {.block = ScalingMatrix(*pps),
                        .eightByEight = pps->transform_8x8_mode_flag != 0,
                        .fourFourFour = sps && sps->chroma_format_idc == 3});
  SetLineColour(ClosingItem(), true);
}
