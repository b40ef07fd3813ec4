/*
 * Shows the VUI part of an H.264 sequence parameter set as a block of lines in a syntax tree. A
 * constant table describes the lines, with the condition under which each applies and the function
 * that writes its value. Build creates the tree items from that table once, and Update then
 * refreshes them from a record, so Build has to come first. Table and items share their indices,
 * which is how the two HRD blocks find the condition lines they hang under. Those blocks are
 * created and removed by Update, as the record's flags demand.
 */
#include "mainprog/views/avc/vui_dumper.h"

#include "mainprog/views/avc/avc_value_shows.h"
#include "mainprog/views/tree/nested_lines.h"
#include "mainprog/views/names/syntax_value_names.h"

namespace {

using avc_records::AvcVuiRecord;
using namespace syntax_show;

// The aspect_ratio_idc value that says the ratio is carried explicitly in sar_width and
// sar_height.
constexpr int kExtendedSar = 255;

// Extended_SAR is tested first because 255 lies far outside the range 0 to 13 handed to NameOf
// with the name table, where it would get the fallback "reserved". The table below uses this
// function in place of Int so that the line shows a name beside the number.
void AspectRatioIdc(SyntaxTree& tree, TreeHandle item, const AvcVuiRecord& vui, bool present) {
  const int idc = vui.aspect_ratio_idc;
  const std::string_view name =
      idc == kExtendedSar ? "Extended_SAR" : NameOf(0, 13, idc, syntax_names::AvcAspectRatioNames, "reserved");
  tree.SetValueName(item, idc, name, present);
}

bool AspectInfo(const AvcVuiRecord& v) { return v.aspect_ratio_info_present_flag != 0; }
// Tests the idc alone and serves the inner condition line and its closing brace. The sar_width and
// sar_height lines use ExtendedSarInfo, which also asks for the info flag.
bool ExtendedSar(const AvcVuiRecord& v) { return v.aspect_ratio_idc == kExtendedSar; }
bool ExtendedSarInfo(const AvcVuiRecord& v) { return AspectInfo(v) && ExtendedSar(v); }
bool Overscan(const AvcVuiRecord& v) { return v.overscan_info_present_flag != 0; }
bool VideoSignal(const AvcVuiRecord& v) { return v.video_signal_type_present_flag != 0; }
// Includes the outer condition, so a colour flag set in a record without video signal information
// does not mark the colour lines as present.
bool ColourDescription(const AvcVuiRecord& v) { return VideoSignal(v) && v.colour_description_present_flag != 0; }
bool ChromaLocation(const AvcVuiRecord& v) { return v.chroma_loc_info_present_flag != 0; }
bool Timing(const AvcVuiRecord& v) { return v.timing_info_present_flag != 0; }
bool HasNalHrd(const AvcVuiRecord& v) { return v.nal_hrd_parameters_present_flag != 0; }
bool HasVclHrd(const AvcVuiRecord& v) { return v.vcl_hrd_parameters_present_flag != 0; }
// low_delay_hrd_flag is coded once for both HRD structures, so either of them is enough for its
// line.
bool AnyHrd(const AvcVuiRecord& v) { return HasNalHrd(v) || HasVclHrd(v); }
bool Restriction(const AvcVuiRecord& v) { return v.bitstream_restriction_flag != 0; }

// Each row holds depth, text, kind, condition and value function. A null condition belongs to
// lines outside every "if", and a null value function to lines with nothing but text. A closing
// brace sits one level deeper than its "if", so it becomes the last child of that line. Repeated
// conditions are deliberate: each row is judged by its own, not by its parent's. Adding or
// removing a row also means changing the size of items_, which Build checks at compile time.
constexpr auto kLines = Nest<AvcVuiRecord>({
    {0, "aspect_ratio_info_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::aspect_ratio_info_present_flag>},
    {0, "if (aspect_ratio_info_present_flag) {", kConstruct, &AspectInfo, nullptr},
    {1, "aspect_ratio_idc", kElement, &AspectInfo, &AspectRatioIdc},
    {1, "if (aspect_ratio_idc == Extended_SAR) {", kConstruct, &ExtendedSar, nullptr},
    {2, "sar_width", kElement, &ExtendedSarInfo, &Int<&AvcVuiRecord::sar_width>},
    {2, "sar_height", kElement, &ExtendedSarInfo, &Int<&AvcVuiRecord::sar_height>},
    {2, "}", kConstruct, &ExtendedSar, nullptr},
    {1, "}", kConstruct, &AspectInfo, nullptr},
    {0, "overscan_info_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::overscan_info_present_flag>},
    {0, "if (overscan_info_present_flag)", kConstruct, &Overscan, nullptr},
    {1, "overscan_appropriate_flag", kElement, &Overscan, &Bool<&AvcVuiRecord::overscan_appropriate_flag>},
    {0, "video_signal_type_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::video_signal_type_present_flag>},
    {0, "if (video_signal_type_present_flag) {", kConstruct, &VideoSignal, nullptr},
    {1, "video_format", kElement, &VideoSignal, &Int<&AvcVuiRecord::video_format>},
    {1, "video_full_range_flag", kElement, &VideoSignal, &Bool<&AvcVuiRecord::video_full_range_flag>},
    {1, "colour_description_present_flag", kElement, &VideoSignal,
     &Bool<&AvcVuiRecord::colour_description_present_flag>},
    {1, "if (colour_description_present_flag) {", kConstruct, &ColourDescription, nullptr},
    {2, "colour_primaries", kElement, &ColourDescription, &Int<&AvcVuiRecord::colour_primaries>},
    {2, "transfer_characteristics", kElement, &ColourDescription, &Int<&AvcVuiRecord::transfer_characteristics>},
    {2, "matrix_coefficients", kElement, &ColourDescription, &Int<&AvcVuiRecord::matrix_coefficients>},
    {2, "}", kConstruct, &ColourDescription, nullptr},
    {1, "}", kConstruct, &VideoSignal, nullptr},
    // The element and its condition line are named apart on purpose: these
    // are the texts users know from the first edition of the dump.
    {0, "chroma_location_info_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::chroma_loc_info_present_flag>},
    {0, "if (chroma_loc_info_present_flag) {", kConstruct, &ChromaLocation, nullptr},
    {1, "chroma_location_type_top_field", kElement, &ChromaLocation,
     &Int<&AvcVuiRecord::chroma_sample_loc_type_top_field>},
    {1, "chroma_location_type_bottom_field", kElement, &ChromaLocation,
     &Int<&AvcVuiRecord::chroma_sample_loc_type_bottom_field>},
    {1, "}", kConstruct, &ChromaLocation, nullptr},
    {0, "timing_info_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::timing_info_present_flag>},
    {0, "if (timing_info_present_flag) {", kConstruct, &Timing, nullptr},
    {1, "num_units_in_tick", kElement, &Timing, &Int<&AvcVuiRecord::num_units_in_tick>},
    {1, "time_scale", kElement, &Timing, &Int<&AvcVuiRecord::time_scale>},
    {1, "fixed_frame_rate_flag", kElement, &Timing, &Int<&AvcVuiRecord::fixed_frame_rate_flag>},
    {1, "}", kConstruct, &Timing, nullptr},
    {0, "nal_hrd_parameters_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::nal_hrd_parameters_present_flag>},
    {0, "if (nal_hrd_parameters_present_flag)", kConstruct, &HasNalHrd, nullptr},
    {0, "vcl_hrd_parameters_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::vcl_hrd_parameters_present_flag>},
    {0, "if (vcl_hrd_parameters_present_flag)", kConstruct, &HasVclHrd, nullptr},
    {0, "if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag)", kConstruct, &AnyHrd, nullptr},
    {1, "low_delay_hrd_flag", kElement, &AnyHrd, &Bool<&AvcVuiRecord::low_delay_hrd_flag>},
    {0, "pic_struct_present_flag", kElement, nullptr, &Bool<&AvcVuiRecord::pic_struct_present_flag>},
    {0, "bitstream_restriction_flag", kElement, nullptr, &Bool<&AvcVuiRecord::bitstream_restriction_flag>},
    // Drawn as a plain line, unlike the other conditions.
    {0, "if (bitstream_restriction_flag) {", kElement, &Restriction, nullptr},
    {1, "motion_vectors_over_pic_boundaries_flag", kElement, &Restriction,
     &Bool<&AvcVuiRecord::motion_vectors_over_pic_boundaries_flag>},
    {1, "max_bytes_per_pic_denom", kElement, &Restriction, &Int<&AvcVuiRecord::max_bytes_per_pic_denom>},
    {1, "max_bits_per_mb_denom", kElement, &Restriction, &Int<&AvcVuiRecord::max_bits_per_mb_denom>},
    {1, "log2_max_mv_length_horizontal", kElement, &Restriction, &Int<&AvcVuiRecord::log2_max_mv_length_horizontal>},
    {1, "log2_max_mv_length_vertical", kElement, &Restriction, &Int<&AvcVuiRecord::log2_max_mv_length_vertical>},
    {1, "num_reorder_frames", kElement, &Restriction, &Int<&AvcVuiRecord::num_reorder_frames>},
    {1, "max_dec_frame_buffering", kElement, &Restriction, &Int<&AvcVuiRecord::max_dec_frame_buffering>},
    {1, "}", kConstruct, &Restriction, nullptr},
});
// The rows are looked up by text, so they may move within the table, but a changed wording must be
// changed here too. The assertion turns a failed lookup into a build error instead of a negative
// index into items_.
constexpr int kIfNalHrd = LineIndex(kLines, "if (nal_hrd_parameters_present_flag)");
constexpr int kIfVclHrd = LineIndex(kLines, "if (vcl_hrd_parameters_present_flag)");
static_assert(kIfNalHrd >= 0 && kIfVclHrd >= 0);

}  // namespace

// The body runs before the members are destroyed, so a detached dumper's HRD blocks have lost
// their control by the time their own destructors run. Either pointer may be null, as a block
// exists just while its flag is set.
VuiDumper::~VuiDumper() {
  // As for the VUI block of a cleared sequence dumper: a detached dumper's
  // HRD blocks touch no control.
  for (HrdDumper* hrd : {nalHrd_.get(), vclHrd_.get()})
    if (hrd && !IsAttached()) hrd->SetControl(nullptr);
}

// Creates the block and its lines without values; Update fills them in. When OpenBlock yields
// kTreeRoot there is no block to fill, and the function returns with items_ and the HRD blocks
// unchanged.
void VuiDumper::Build(TreeHandle parent, int index) {
  if (OpenBlock("vui_parameters", parent, index) == kTreeRoot) return;
  // UpdateLines and the HRD lookups pair row i of the table with items_[i], so the two sizes must
  // be equal.
  static_assert(std::size(kLines) == std::tuple_size_v<decltype(items_)>);
  BuildLines<AvcVuiRecord>(*this, kLines, items_, OpenBlockItem());
  CloseBlock();
  // A dumper built again starts without HRD blocks; the old ones went with
  // the lines they were built under.
  nalHrd_.reset();
  vclHrd_.reset();
}

// Does nothing without a record or while detached, which leaves the lines as they were. Otherwise
// the same items are refreshed in place, so it can be called again for each new record.
void VuiDumper::Update(const AvcVuiRecord* vui) {
  if (!vui || !IsAttached()) return;
  UpdateLines<AvcVuiRecord>(*this, kLines, items_, *vui);
  // Each HRD block goes under its own "if" line, which has no child rows in the table. The flag
  // decides whether the block exists, so the HRD record is not displayed when the flag is 0.
  UpdateHrd(nalHrd_, items_[kIfNalHrd], HasNalHrd(*vui), vui->nal_hrd);
  UpdateHrd(vclHrd_, items_[kIfVclHrd], HasVclHrd(*vui), vui->vcl_hrd);
  // The closing line is not a row of kLines, so UpdateLines does not reach it and its colour is
  // set here, regardless of the record.
  SetLineColour(ClosingItem(), true);
}

// Takes the owning pointer by reference because it may create or destroy the block. When the flag
// goes 0, 1, 1, 0 over four updates, the block is absent, created, reused and destroyed.
void VuiDumper::UpdateHrd(std::unique_ptr<HrdDumper>& dumper, TreeHandle condition, bool present,
                          const avc_records::AvcHrdRecord& hrd) {
  if (!present) {
    dumper.reset();
    return;
  }
  // An existing block is kept and merely refreshed, so its lines are not rebuilt on every update.
  // A new one is attached under the condition line first, so that it has a place in the tree
  // before it gets the record.
  if (!dumper) {
    dumper = std::make_unique<HrdDumper>();
    dumper->Attach(Control(), condition, -1);
  }
  dumper->Update(&hrd);
}
